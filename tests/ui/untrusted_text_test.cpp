// Names, fields and paths from the user's files are shown as the text they
// are: a primer name, a table field or a file name that looks like HTML never
// renders as HTML in a label, a tooltip or a message box.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <memory>
#include <vector>

#include "tests/ui/support.hpp"
#include "ui/looks.hpp"
#include "ui/pools_dialog.hpp"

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

// Markup that a file may carry in its names, pools and paths: shown as rich
// text it would load a file, draw a heading, a link or bold type.
const char* const kTags[] = {"<img", "<h1", "<a href", "<b>"};

bool CarriesMarkup(const QString& text) {
    for (const char* tag : kTags)
        if (text.contains(QLatin1String(tag), Qt::CaseInsensitive)) return true;
    return false;
}

// Every text a widget shows that Qt may render as rich text, with whether it
// is: tooltips and "What's This" are always guessed; labels as their format says.
struct Shown {
    QString where;
    QString text;
    bool rich;
};

void AddModelTips(const QString& where, const QAbstractItemModel* model,
                  std::vector<Shown>& shown) {
    if (model == nullptr) return;
    const int rows = std::min(model->rowCount(), 2000);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString tip = model->index(row, column).data(Qt::ToolTipRole).toString();
            shown.push_back({where + QStringLiteral(" cell"), tip, Qt::mightBeRichText(tip)});
        }
    for (const Qt::Orientation side : {Qt::Horizontal, Qt::Vertical}) {
        const int count = side == Qt::Horizontal ? model->columnCount() : rows;
        for (int i = 0; i < count; ++i) {
            const QString tip = model->headerData(i, side, Qt::ToolTipRole).toString();
            shown.push_back({where + QStringLiteral(" header"), tip, Qt::mightBeRichText(tip)});
        }
    }
}

std::vector<Shown> EveryShownText() {
    std::vector<Shown> shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        const QString where =
            QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
        for (const QString& tip : {widget->toolTip(), widget->whatsThis()})
            shown.push_back({where, tip, Qt::mightBeRichText(tip)});
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const bool rich =
                label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            shown.push_back({where, label->text(), rich});
        }
        for (const QAction* action : widget->actions())
            shown.push_back({where + QStringLiteral(" action ") + action->text(), action->toolTip(),
                             Qt::mightBeRichText(action->toolTip())});
        if (const auto* bar = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < bar->count(); ++i)
                shown.push_back({where + QStringLiteral(" tab"), bar->tabToolTip(i),
                                 Qt::mightBeRichText(bar->tabToolTip(i))});
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            AddModelTips(where, view->model(), shown);
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            AddModelTips(where, combo->model(), shown);
    }
    return shown;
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
    void NoWidgetRendersAHostilePanel();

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

void UntrustedTextTest::NoWidgetRendersAHostilePanel() {
    // A scheme of three amplicons that all overlap, so that two pools cannot
    // hold them and the split's message names them all; pools, chromosome,
    // folder and file names carry markup too.
    const QString folder = QStringLiteral("<b>scheme");
    QVERIFY(QDir(dir_->path()).mkdir(folder));
    const QString path = dir_->filePath(folder + QStringLiteral("/<h1>X.bed"));
    const char* const amplicons[] = {"<img src=/dev/null>_1", "<h1>X</h1>_2", "<a href=x>y</a>_3"};
    const char* const sequences[] = {"GGGGGGGGCCCCCCCC", "ACGTTGCAACGTTGCA", "GCGCGCGCATATATAT",
                                     "TTTTTTTTAAAAAAAA", "CCCCGGGGCCCCGGGG", "AGCTAGCTAGCTAGCT"};
    QByteArray bed;
    for (int a = 0; a < 3; ++a) {
        for (int side = 0; side < 2; ++side) {
            bed += QByteArray("<b>chr</b>\t") + (side == 0 ? "10\t26\t" : "300\t316\t") +
                   amplicons[a] + (side == 0 ? "_LEFT" : "_RIGHT") + "\t<b>" +
                   QByteArray::number(a % 2 + 1) + "</b>\t" + (side == 0 ? "+" : "-") + "\t" +
                   sequences[a * 2 + side] + "\n";
        }
    }
    WriteBytes(path, bed);

    TestWindow t(BufferPath());
    QVERIFY(t.Open(path));
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("3"));
    t.Find<QLineEdit>("txtTailLeft")->setText(QStringLiteral("ACGTACGT"));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QVERIFY(t.window->results() != nullptr && !t.window->results()->hits.empty());

    // Split into Pools: three pools succeed, two fail with the amplicons' names.
    t.Trigger("mnuItemSplitPools");
    auto* dialog = t.window->findChild<vantrel::PoolsDialog*>(QStringLiteral("dlgPools"));
    QVERIFY(dialog != nullptr);
    dialog->SetIterations(200);
    auto* best = dialog->findChild<QLabel*>(QStringLiteral("lblPoolsBest"));
    for (const int pools : {3, 2}) {
        dialog->findChild<QSpinBox*>(QStringLiteral("spnPools"))->setValue(pools);
        QSignalSpy ended(dialog, &vantrel::PoolsDialog::splitEnded);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSplit")),
                          Qt::LeftButton);
        QVERIFY(ended.wait(60000));
        if (pools == 2)
            QVERIFY2(best->text().contains(QLatin1String(amplicons[0])), qPrintable(best->text()));
    }

    // Failures that quote the file's path: an export into a folder that is not
    // there, a file that cannot be opened.
    t.dialogs->SetNextFileName(dir_->filePath(QStringLiteral("<a href=x>gone</a>/hits.tsv")));
    t.Trigger("mnuItemExportTsv");
    QVERIFY(!t.Open(dir_->filePath(folder + QStringLiteral("/<img src=x>.txt"))));
    QVERIFY(t.Open(path));  // File/Recent Files names both, the paths as tips

    // The boxes the platform's dialogs show for every message and question.
    std::vector<std::unique_ptr<QMessageBox>> boxes;
    for (const auto& recorded : t.dialogs->boxes())
        boxes.push_back(
            vantrel::MakeMessageBox(t.window.get(), recorded.kind, recorded.title, recorded.text));
    for (const QString& question : t.dialogs->questions())
        boxes.push_back(
            vantrel::MakeQuestionBox(t.window.get(), QStringLiteral("?"), question, tr("&Yes")));
    QVERIFY(boxes.size() >= 3);
    for (const auto& box : boxes) box->show();
    QApplication::processEvents();

    int carried = 0;  // texts that show the file's markup, as text
    for (const Shown& s : EveryShownText()) {
        if (!CarriesMarkup(s.text)) continue;
        ++carried;
        QVERIFY2(!s.rich, qPrintable(s.where + QStringLiteral(": ") + s.text));
    }
    QVERIFY2(carried >= 5, qPrintable(QString::number(carried)));
    for (const auto& box : boxes) box->close();
}

VANTREL_UI_TEST_MAIN(UntrustedTextTest)
#include "untrusted_text_test.moc"
