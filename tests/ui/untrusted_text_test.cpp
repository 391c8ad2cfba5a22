// Names, fields and paths from the user's files are shown as the text they
// are: a primer name, a table field or a file name that looks like HTML never
// renders as HTML in a label, a tooltip or a message box.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "tests/ui/support.hpp"
#include "ui/looks.hpp"

using vantrel::MessageKind;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

namespace {

const QString kHtml = QStringLiteral("<h1><font color=red>big</font></h1><img src=\"/etc/x.png\">");

// What a tooltip shows: Qt renders one that looks like rich text as HTML.
QString AsShown(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Every label under `root` that holds markup shows it as plain text.
void CheckLabels(const QWidget* root) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->text().contains(QLatin1Char('<'))) continue;
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
}

}  // namespace

class UntrustedTextTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    void ToolTipsShowTheTextAsItIs_data();
    void ToolTipsShowTheTextAsItIs();
    void NamesAndPathsInTheWindow();
    void FieldQuotedInAnErrorBox();

  private:
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void UntrustedTextTest::ToolTipsShowTheTextAsItIs_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << kHtml;
    QTest::newRow("entity") << QStringLiteral("a &amp; b &lt;");
    QTest::newRow("two lines") << QStringLiteral("<b>one</b>\ntwo");
    QTest::newRow("plain") << QStringLiteral("nCoV-2019_1_LEFT");
}

void UntrustedTextTest::ToolTipsShowTheTextAsItIs() {
    QFETCH(QString, text);
    QCOMPARE(AsShown(vantrel::PlainToolTip(text)), text);
}

void UntrustedTextTest::NamesAndPathsInTheWindow() {
    // The folder's name, the file's name and a primer's name all look like HTML.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("<h2>folder")));
    const QString path = dir_->filePath(QStringLiteral("<h2>folder/<font color=red>list.txt"));
    // A primer that pairs with itself, so that the tabs show it.
    WriteBytes(path, (QStringLiteral(">") + kHtml +
                      QStringLiteral("\r\nGGGGGGGGCCCCCCCC\r\n>b\r\n"
                                     "ACGTTGCAACGTTGCA\r\n"))
                         .toUtf8());
    TestWindow t(BufferPath());
    QVERIFY(t.Open(path));

    auto* fileName = t.Find<QLabel>("lblFileName");
    QCOMPARE(fileName->textFormat(), Qt::PlainText);
    QCOMPARE(AsShown(fileName->toolTip()), path);

    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("3"));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QVERIFY(t.window->results() != nullptr && !t.window->results()->hits.empty());
    CheckLabels(t.window.get());

    // The hits' table and the primers' table: every tooltip reads as its text.
    for (const char* name : {"tblHits", "tblPrimerSummary"}) {
        const auto* table = t.Find<QTableView>(name);
        QVERIFY2(table != nullptr, name);
        const QAbstractItemModel* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString tip = model->index(row, column).data(Qt::ToolTipRole).toString();
                QVERIFY2(
                    !AsShown(tip).contains(QStringLiteral("big")) || AsShown(tip).contains(kHtml),
                    qPrintable(tip));
            }
        }
    }
}

void UntrustedTextTest::FieldQuotedInAnErrorBox() {
    const QString path = dir_->filePath(QStringLiteral("primers.tsv"));
    WriteBytes(path,
               (QStringLiteral("name\tsequence\r\na\t") + kHtml + QStringLiteral("\r\n")).toUtf8());
    TestWindow t(BufferPath());
    QVERIFY(!t.Open(path));
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    const auto& recorded = t.dialogs->boxes().front();
    QVERIFY2(recorded.text.contains(QStringLiteral("<h1>")), qPrintable(recorded.text));

    // The box the platform's dialogs show for it.
    const auto box = vantrel::MakeMessageBox(nullptr, recorded.kind, recorded.title, recorded.text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), recorded.text);
}

VANTREL_UI_TEST_MAIN(UntrustedTextTest)
#include "untrusted_text_test.moc"
