/*
 * Builds the window's band of controls: the screen buttons, Cancel, Save, the minimum score, the
 * counters, the condition boxes, the PCR group, the cut-offs, the options and the tails. All of
 * them go into one grid with a fixed tab order, and the buttons and condition boxes are wired to
 * the band's signals. Inputs and Read turn the boxes into core inputs, with numbers converted from
 * the form the box shows into the core's form. Restore and Keep carry the values through
 * WindowSettings, keyed by each control's object name. Hold and the Show methods move the controls
 * through the states of loading a file and running a screen.
 */
#include "ui/settings_band.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <utility>

#include "core/common/error_codes.hpp"
#include "ui/control_names.hpp"
#include "ui/locale_numbers.hpp"
#include "ui/looks.hpp"
#include "ui/window_settings.hpp"

namespace vantrel {
namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // The minimum width is the caption's advance plus 28 pixels of padding, so a translated
    // caption is not cut off.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 28);
    button->setAutoDefault(true);  // Enter, like the space bar, presses the focused button
    return button;
}

// A caption as it reads: a single '&' marks the access key, "&&" is an ampersand.
QString WithoutAccessKey(QString text) {
    // Removing the '&' at i and then stepping past i skips the character after it. "A&&B" loses
    // its first '&' and keeps the second, giving "A&B"; "&Cancel" becomes "Cancel".
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);
    return text;
}

// A label's caption without its access-key marks; it serves as accessible names and as the names
// in error messages.
QString Caption(const QLabel* label) {
    return WithoutAccessKey(label->text());
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A box of the band: bold 12 pt, centred.
QLineEdit* MakeBox(QWidget* parent, const char* name, const QString& text,
                   const QString& accessible, bool readOnly) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(SizedFont(12, true));
    box->setAlignment(Qt::AlignCenter);
    box->setReadOnly(readOnly);
    // A counter is read, not edited: a click selects its text, Tab passes it by.
    if (readOnly) box->setFocusPolicy(Qt::ClickFocus);
    box->setAccessibleName(accessible);
    // Wide enough for eight digits plus 12 pixels of margin, whatever text the box starts with.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return box;
}

QLineEdit* MakeTailBox(QWidget* parent, const char* name, const QString& accessible,
                       const QString& tip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    // An empty tail box shows its accessible name, "Left tail" or "Right tail", as its
    // placeholder.
    box->setPlaceholderText(accessible);
    box->setToolTip(tip);
    return box;
}

QCheckBox* MakeOption(QWidget* parent, const char* name, const QString& caption,
                      const QString& tip) {
    auto* option = new QCheckBox(caption, parent);
    option->setObjectName(QString::fromLatin1(name));
    // The '&' is left out so that screen readers read the caption as it appears.
    option->setAccessibleName(WithoutAccessKey(caption));
    option->setToolTip(tip);
    return option;
}

// A long caption takes two lines rather than widen the window.
void WrapAfter(QLabel* label, const QString& firstLine) {
    label->setWordWrap(true);
    // The minimum width is the first line's advance plus 4 pixels. The label cannot narrow below
    // that line, so the wrap falls after it.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(firstLine) + 4);
}

QString TrueOrFalse(bool value) {
    // Restore checks an option only on exactly "true"; any other kept value leaves it unchecked.
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::string CoreText(const QString& typed) {
    // The typed text converted to the form the core reads, as a std::string.
    return NumberForCore(typed).toStdString();
}

}  // namespace

// The order matters: the Build steps create every widget that LayOut places, that OrderTabs chains
// and that Connect wires.
SettingsBand::SettingsBand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("band"));
    BuildCommands();
    BuildCounters();
    BuildConditions();
    BuildPcrConditions();
    BuildCutOffs();
    BuildOptions();
    BuildStatus();
    LayOut();
    OrderTabs();
    Connect();
}

void SettingsBand::BuildCommands() {
    // Access keys apart from the menu bar's (Alt+F, Alt+H).
    dimerButton_ = MakeButton(this, control::kDimerButton, tr("&Primer Dimer Screen"));
    hairpinButton_ = MakeButton(this, control::kHairpinButton, tr("H&airpin Screen"));
    cancelButton_ = MakeButton(this, control::kCancelButton, tr("&Cancel"));
    SetButtonFace(cancelButton_, kRedFace);
    cancelButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    saveButton_ = MakeButton(this, control::kSaveButton, tr("SAVE &DATA"));
    // All four buttons start disabled. ShowLoaded enables the screen buttons, ShowStart enables
    // Cancel, and ShowFinished enables Save.
    for (QPushButton* button : {dimerButton_, hairpinButton_, cancelButton_, saveButton_})
        button->setEnabled(false);
    samePool_ = new QCheckBox(tr("Same pool onl&y"), this);
    samePool_->setObjectName(QStringLiteral("chkSamePool"));
    samePool_->setToolTip(
        tr("The primer-dimer screen compares only primers of the same pool (BED column 5 or the "
           "table's pool column)"));
    // It stays hidden until ShowPools(true) is called for a list that has pools.
    samePool_->setVisible(false);

    // Every box and check box has an access key of its own in the window:
    // the band's stay apart from the menus', the buttons' and the tabs'.
    thresholdLabel_ = MakeLabel(this, control::kThresholdLabel, tr("Minim&um SCORE Requirement"));
    thresholdBox_ = new QComboBox(this);
    thresholdBox_->setObjectName(QString::fromLatin1(control::kThresholdBox));
    thresholdBox_->setEditable(true);
    thresholdBox_->setInsertPolicy(QComboBox::NoInsert);  // a typed score is used, not listed
    thresholdBox_->setAccessibleName(Caption(thresholdLabel_));
    thresholdLabel_->setBuddy(thresholdBox_);
    // The list holds the 41 scores from -20 to 20; since the box is editable, any other typed text
    // is also read.
    for (int score = -20; score <= 20; ++score) thresholdBox_->addItem(QString::number(score));
    thresholdBox_->setCurrentText(QString::fromLatin1(kDefaultThresholdText));
    // With this wrap, "Minimum SCORE" fills the first line and "Requirement" moves to the second.
    WrapAfter(thresholdLabel_, QStringLiteral("Minimum SCORE"));
}

void SettingsBand::BuildCounters() {
    hitsLabel_ = MakeLabel(this, control::kHitsLabel, tr("# of Hits"));
    sequencesLabel_ = MakeLabel(this, control::kSequencesLabel, tr("# of Sequences"));
    // The counters take the label text as their accessible name; these labels have no access key
    // to strip.
    hits_ = MakeBox(this, control::kHitsBox, QString(), hitsLabel_->text(), true);
    sequences_ = MakeBox(this, control::kSequencesBox, QString(), sequencesLabel_->text(), true);
    comparisons_ =
        MakeBox(this, control::kComparisonsBox, QString(), tr("Number of Comparisons"), true);
    // The caption stays empty until ShowStart sets it for the screen kind.
    comparisonsLabel_ = MakeLabel(this, control::kComparisonsLabel, QString());
    comparisonsLabel_->setFont(SizedFont(QApplication::font().pointSizeF(), true));
    comparisonsLabel_->setWordWrap(true);
    comparisonsLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (QLabel* label : {hitsLabel_, sequencesLabel_}) label->setAlignment(Qt::AlignCenter);
}

void SettingsBand::BuildConditions() {
    saltLabel_ = MakeLabel(this, control::kSaltLabel, tr("&Na+ (Molar)"));
    saltLabel_->setAlignment(Qt::AlignCenter);
    ctLabel_ = MakeLabel(this, control::kCtLabel, tr("Total &Strand Conc (micromolar)"));
    dgTempLabel_ = MakeLabel(this, control::kDgTempLabel, tr("Temp for d&G calc (oC)"));
    WrapAfter(ctLabel_, QStringLiteral("Total Strand Conc"));
    const auto box = [this](const char* name, const char* text, const QLabel* label) {
        // The default texts are converted with NumberForBox, so the boxes show them in the box
        // form; each box is named after its label's caption.
        return MakeBox(this, name, NumberForBox(QString::fromLatin1(text)), Caption(label), false);
    };
    salt_ = box(control::kSaltBox, kDefaultSaltText, saltLabel_);
    ct_ = box(control::kCtBox, kDefaultCtText, ctLabel_);
    dgTemp_ = box(control::kDgTempBox, kDefaultDgTempText, dgTempLabel_);
    // A buddy label's access key moves the focus to its box.
    saltLabel_->setBuddy(salt_);
    ctLabel_->setBuddy(ct_);
    dgTempLabel_->setBuddy(dgTemp_);
}

void SettingsBand::BuildPcrConditions() {
    // The magnesium of a PCR buffer, and the dNTPs that bind some of it, as
    // recipes give them; the estimates take them as the Na+ they equal.
    pcrConditions_ = new QGroupBox(tr("PCR conditions"), this);
    pcrConditions_->setObjectName(QStringLiteral("grpPcrConditions"));
    mgLabel_ = MakeLabel(pcrConditions_, "lblMg", tr("Mg&2+ (mmol/L)"));
    dntpLabel_ = MakeLabel(pcrConditions_, "lblDntp", tr("dNTP, all &4 (mmol/L)"));
    // Mg2+ and dNTP start empty, which Inputs reads as none given.
    mg_ = MakeBox(pcrConditions_, "txtMg", QString(), Caption(mgLabel_), false);
    dntp_ = MakeBox(pcrConditions_, "txtDntp", QString(), Caption(dntpLabel_), false);
    mg_->setToolTip(
        tr("Mg2+ in the reaction, in mmol/L (most PCR buffers hold 1.5 to 3); empty: none"));
    dntp_->setToolTip(tr("The four dNTPs together, in mmol/L (0.8 for 0.2 of each); empty: none"));
    mgLabel_->setBuddy(mg_);
    dntpLabel_->setBuddy(dntp_);
    // Each row of the group's grid holds a box and then its label.
    auto* grid = new QGridLayout(pcrConditions_);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(mg_, 0, 0);
    grid->addWidget(mgLabel_, 0, 1);
    grid->addWidget(dntp_, 1, 0);
    grid->addWidget(dntpLabel_, 1, 1);
}

void SettingsBand::BuildCutOffs() {
    // The caption is not passed through tr; Alt+X focuses the box.
    maxDeltaGLabel_ = MakeLabel(this, "lblMaxDeltaG", QStringLiteral("Ma&x \u0394G (kcal/mol)"));
    maxDeltaG_ = MakeBox(this, "txtMaxDeltaG", QString(), Caption(maxDeltaGLabel_), false);
    maxDeltaG_->setToolTip(tr("Keep only hits at most this stable; empty: no cut-off"));
    minTmLabel_ = MakeLabel(this, "lblMinTm", QStringLiteral("&Min Tm (\u00B0C)"));
    minTm_ = MakeBox(this, "txtMinTm", QString(), Caption(minTmLabel_), false);
    minTm_->setToolTip(
        tr("Keep only hits that melt at this temperature or above; empty: no "
           "cut-off"));
    maxDeltaGLabel_->setBuddy(maxDeltaG_);
    minTmLabel_->setBuddy(minTm_);
}

void SettingsBand::BuildOptions() {
    threePrimeOnly_ = MakeOption(
        this, "chkThreePrimeEndsOnly", tr("&3' ends only"),
        tr("Keep only the hits with a paired 3'-terminal base, which a polymerase can extend"));
    worstCase_ = MakeOption(
        this, "chkDegenerateWorstCase", tr("Degenerate &bases: worst case"),
        tr("Read the IUPAC codes R Y S W K M B D H V N as the bases they stand for: a position "
           "pairs when some of its bases pair, and the estimates take the most stable ones. "
           "Off: they pair with nothing"));
    tailLeft_ = MakeTailBox(this, "txtTailLeft", tr("Left tail"),
                            tr("Added to the 5' end of the forward primers (BED strand +, names "
                               "ending LEFT or F); empty: none"));
    tailRight_ = MakeTailBox(this, "txtTailRight", tr("Right tail"),
                             tr("Added to the 5' end of the reverse primers (BED strand -, names "
                                "ending RIGHT or R); empty: none"));
    // The forward primers' tail is the left one, the reverse primers' the right one.
    tailLeftLabel_ = MakeLabel(this, "lblTailLeft", tr("For&ward tail"));
    tailRightLabel_ = MakeLabel(this, "lblTailRight", tr("&Reverse tail"));
    tailLeftLabel_->setBuddy(tailLeft_);
    tailRightLabel_->setBuddy(tailRight_);
}

void SettingsBand::BuildStatus() {
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString::fromLatin1(control::kProgress));
    progress_->setAccessibleName(tr("Progress"));
    // A range of 0 to 1 with value 0 shows an empty bar until ShowStart sets the range to the
    // screen's passes.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);  // no percentage before the first screen
    // The bar takes the width its columns have; it does not widen the band.
    progress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fileName_ = MakeLabel(this, control::kFileName, QString());
    SetTextColour(fileName_, kDarkBlue);
    fileName_->setAccessibleName(tr("Primer file"));
    fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path is shortened rather than widen the window.
    fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The band's eventFilter sees the label's resizes and shortens the path again to the new
    // width.
    fileName_->installEventFilter(this);
    fileName_->setVisible(false);
    // Its row is kept while it is hidden, so the tabs do not move when it appears.
    QSizePolicy keepRow = fileName_->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    fileName_->setSizePolicy(keepRow);
}

void SettingsBand::LayOut() {
    // Screens and Cancel, the threshold, the counters, the conditions, the
    // cut-offs, the options and the tails, column by column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->addWidget(dimerButton_, 0, 0);
    grid->addWidget(hairpinButton_, 1, 0);
    // Cancel spans rows 0–1 and grows to their height because of its expanding size policy.
    grid->addWidget(cancelButton_, 0, 1, 2, 1);
    grid->addWidget(thresholdLabel_, 0, 2);
    grid->addWidget(thresholdBox_, 1, 2);
    grid->addWidget(saveButton_, 2, 2);
    grid->addWidget(hitsLabel_, 0, 3);
    grid->addWidget(sequencesLabel_, 0, 4);
    grid->addWidget(hits_, 1, 3);
    grid->addWidget(sequences_, 1, 4);
    grid->addWidget(comparisons_, 2, 3, 1, 2);
    grid->addWidget(comparisonsLabel_, 3, 3, 1, 2);
    grid->addWidget(saltLabel_, 0, 5);
    grid->addWidget(salt_, 1, 5);
    grid->addWidget(dgTemp_, 2, 5);
    grid->addWidget(dgTempLabel_, 2, 6, Qt::AlignVCenter);
    grid->addWidget(ct_, 3, 5);
    grid->addWidget(ctLabel_, 3, 6, Qt::AlignVCenter);
    // The PCR group spans all four rows, kept at the top of its cell.
    grid->addWidget(pcrConditions_, 0, 7, 4, 1, Qt::AlignTop);
    grid->addWidget(maxDeltaGLabel_, 0, 8);
    grid->addWidget(maxDeltaG_, 1, 8);
    grid->addWidget(minTmLabel_, 2, 8);
    grid->addWidget(minTm_, 3, 8);
    grid->addWidget(threePrimeOnly_, 0, 9);
    grid->addWidget(worstCase_, 1, 9);
    auto* tails = new QGridLayout;
    tails->setHorizontalSpacing(4);
    tails->setVerticalSpacing(grid->verticalSpacing());
    tails->addWidget(tailLeftLabel_, 0, 0);
    tails->addWidget(tailRightLabel_, 0, 1);
    tails->addWidget(tailLeft_, 1, 0);
    tails->addWidget(tailRight_, 1, 1);
    // The tails sit in their own small grid under the two options, spanning rows 2–3.
    grid->addLayout(tails, 2, 9, 2, 1);
    grid->addWidget(samePool_, 2, 0, 1, 2);
    grid->addWidget(progress_, 3, 0, 1, 3, Qt::AlignVCenter);
    grid->addWidget(fileName_, 4, 0, 1, 7);
    // Spare width goes to column 6, the column of the dG temperature and strand labels.
    grid->setColumnStretch(6, 1);
}

void SettingsBand::OrderTabs() {
    // On across the band, column by column.
    QWidget* const order[] = {
        dimerButton_, hairpinButton_,  cancelButton_, samePool_, thresholdBox_, saveButton_,
        salt_,        dgTemp_,         ct_,           mg_,       dntp_,         maxDeltaG_,
        minTm_,       threePrimeOnly_, worstCase_,    tailLeft_, tailRight_};
    // Chains each control to the next: 17 controls, 16 links. The counters and the progress bar
    // are left out of the chain.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

QWidget* SettingsBand::lastControl() const {
    // The end of the band's tab chain as OrderTabs sets it.
    return tailRight_;
}

void SettingsBand::Connect() {
    connect(dimerButton_, &QPushButton::clicked, this,
            [this] { emit screenRequested(ScreenKind::Dimer); });
    connect(hairpinButton_, &QPushButton::clicked, this,
            [this] { emit screenRequested(ScreenKind::Hairpin); });
    connect(cancelButton_, &QPushButton::clicked, this, &SettingsBand::cancelRequested);
    connect(saveButton_, &QPushButton::clicked, this, &SettingsBand::saveRequested);
    const std::pair<QLineEdit*, Condition> conditions[] = {
        {salt_, Condition::Salt}, {ct_, Condition::Ct}, {dgTemp_, Condition::DGTemp}};
    for (const auto& [box, which] : conditions) {
        // On every edit of a condition box, the signal carries the text in the core's form.
        connect(box, &QLineEdit::textChanged, this, [this, which = which](const QString& text) {
            emit conditionEdited(which, NumberForCore(text));
        });
    }
}

ScreenInputs SettingsBand::Inputs(ScreenKind kind) const {
    ScreenInputs inputs;
    inputs.screen = kind;
    inputs.threshold = CoreText(thresholdBox_->currentText());
    inputs.maxDeltaG = CoreText(maxDeltaG_->text());
    inputs.minTm = CoreText(minTm_->text());
    inputs.salt = CoreText(salt_->text());
    inputs.ct = CoreText(ct_->text());
    inputs.dgTemp = CoreText(dgTemp_->text());
    // An empty box is no Mg2+ (or dNTP) given: the estimates read the Na+ alone.
    const auto given = [](const QLineEdit* box) -> std::optional<std::string> {
        // A box holding only spaces counts as empty, so no value is given for it.
        if (box->text().trimmed().isEmpty()) return std::nullopt;
        return CoreText(box->text());
    };
    inputs.mg = given(mg_);
    inputs.dntp = given(dntp_);
    // The tails are trimmed but not converted as numbers.
    inputs.tailLeft = tailLeft_->text().trimmed().toStdString();
    inputs.tailRight = tailRight_->text().trimmed().toStdString();
    inputs.threePrimeOnly = threePrimeOnly_->isChecked();
    // The core reads the degenerate mode as one of the texts "worst-case" or "off".
    inputs.degenerate = worstCase_->isChecked() ? "worst-case" : "off";
    // The box speaks of the primer-dimer screen only.
    inputs.withinPools = kind == ScreenKind::Dimer && SamePool();
    return inputs;
}

Result<ScreenSetup, QString> SettingsBand::Read(ScreenKind kind, Engine engine,
                                                unsigned threads) const {
    // The core decides what the boxes mean (an empty cut-off is off; with one
    // on, an empty minimum score drops the score condition).
    ScreenInputs inputs = Inputs(kind);
    inputs.engine = engine == Engine::Fast ? "fast" : "reference";
    inputs.threads = threads;
    auto resolved = ResolveScreen(inputs);
    // On success the core's setup is returned as it stands.
    if (resolved) return std::move(*resolved);
    const InputError& refused = resolved.error();
    QString text =
        QString::fromStdString(refused.Named(NameOf(refused.setting).toStdString()).message);
    // Only a value that is not a number gets the extra hint.
    if (refused.error.code == kConditionNotANumber) text += tr(". Please type a number.");
    return text;
}

QString SettingsBand::NameOf(Setting setting) const {
    switch (setting) {
        case Setting::Threshold:
            return Caption(thresholdLabel_);
        case Setting::MaxDeltaG:
            return Caption(maxDeltaGLabel_);
        case Setting::MinTm:
            return Caption(minTmLabel_);
        case Setting::Salt:
            return Caption(saltLabel_);
        case Setting::Ct:
            return Caption(ctLabel_);
        case Setting::DgTemp:
            return Caption(dgTempLabel_);
        case Setting::Mg:
            return Caption(mgLabel_);
        case Setting::Dntp:
            return Caption(dntpLabel_);
        case Setting::TailLeft:
            // A tail is named by its box's accessible name ("Left tail"), not by the label caption
            // "Forward tail".
            return tailLeft_->accessibleName();
        case Setting::TailRight:
            return tailRight_->accessibleName();
        default:
            break;
    }
    // No box of the band sets it: the command line's name is the one it has.
    const std::string_view flag = SettingFlag(setting);
    return QString::fromUtf8(flag.data(), static_cast<qsizetype>(flag.size()));
}

ConditionTexts SettingsBand::Conditions() const {
    return ConditionTexts{CoreText(salt_->text()), CoreText(ct_->text()),
                          CoreText(dgTemp_->text())};
}

void SettingsBand::SetCondition(Condition which, const QString& text) {
    // Any condition other than Salt or Ct goes to the dG temperature box.
    QLineEdit* box = which == Condition::Salt ? salt_ : which == Condition::Ct ? ct_ : dgTemp_;
    box->setText(NumberForBox(text));
}

void SettingsBand::Restore(const WindowSettings& settings) {
    // An unreadable value left by a hand-edited file is shown as it is: the
    // screen's own checks then name the box.
    const auto kept = [&](const QWidget* control) {
        // A null default is asked for, so each check below skips controls with no kept value and
        // leaves their defaults; a kept empty text is not null and does empty the box.
        return settings.Value(control->objectName(), QString());
    };
    for (QLineEdit* box : {salt_, ct_, dgTemp_, mg_, dntp_, maxDeltaG_, minTm_})
        if (const QString value = kept(box); !value.isNull()) box->setText(NumberForBox(value));
    if (const QString score = kept(thresholdBox_); !score.isNull())
        thresholdBox_->setCurrentText(NumberForBox(score));
    for (QLineEdit* box : {tailLeft_, tailRight_})
        if (const QString value = kept(box); !value.isNull()) box->setText(value);
    for (QCheckBox* option : {threePrimeOnly_, worstCase_})
        if (const QString value = kept(option); !value.isNull())
            option->setChecked(value == QStringLiteral("true"));
}

void SettingsBand::Keep(WindowSettings& settings) const {
    for (QLineEdit* box : {salt_, ct_, dgTemp_, mg_, dntp_, maxDeltaG_, minTm_})
        settings.SetValue(box->objectName(), NumberForCore(box->text()));
    settings.SetValue(thresholdBox_->objectName(), NumberForCore(thresholdBox_->currentText()));
    // The tails are texts, not numbers: kept as typed.
    for (QLineEdit* box : {tailLeft_, tailRight_})
        settings.SetValue(box->objectName(), box->text());
    for (QCheckBox* option : {threePrimeOnly_, worstCase_})
        settings.SetValue(option->objectName(), TrueOrFalse(option->isChecked()));
}

void SettingsBand::Hold(bool hold) {
    if (hold) {
        // Records which of the three buttons were enabled, so that Hold(false) can give back
        // exactly that state.
        held_ =
            Held{dimerButton_->isEnabled(), hairpinButton_->isEnabled(), saveButton_->isEnabled()};
        for (QPushButton* button : {dimerButton_, hairpinButton_, saveButton_})
            button->setEnabled(false);
        return;
    }
    // A release with no hold recorded changes nothing, and the reset below makes a second release
    // do nothing too.
    if (!held_) return;
    dimerButton_->setEnabled(held_->dimer);
    hairpinButton_->setEnabled(held_->hairpin);
    saveButton_->setEnabled(held_->save);
    held_.reset();
}

void SettingsBand::ShowLoaded(const QString& path, int count, bool pools) {
    path_ = path;
    fileName_->setVisible(true);
    // The label is made visible first, so that ShowFileName can shorten the path to the label's
    // width once it is laid out.
    ShowFileName();
    sequences_->setText(QString::number(count));
    dimerButton_->setEnabled(true);
    hairpinButton_->setEnabled(true);
    // Without pools, Same pool is hidden and unchecked.
    ShowPools(pools);
}

void SettingsBand::ShowPools(bool pools) {
    samePool_->setVisible(pools);
    // Unchecking means the box does not reappear already checked when a later file has pools.
    if (!pools) samePool_->setChecked(false);
}

void SettingsBand::ChooseSamePool() {
    samePool_->setChecked(true);
}

bool SettingsBand::SamePool() const {
    // isVisibleTo(this) asks about the box relative to the band, so the answer does not depend on
    // whether the window itself is shown.
    return samePool_->isVisibleTo(this) && samePool_->isChecked();
}

void SettingsBand::ShowStart(ScreenKind kind, std::int64_t comparisons, int passes) {
    const bool dimer = kind == ScreenKind::Dimer;
    hits_->clear();  // no count of the last screen beside the new report
    comparisons_->setText(QString::number(comparisons));
    comparisonsLabel_->setText(dimer ? tr("Total Number of Primer-Primer Comparisons")
                                     : tr("Total Number of Hairpin Comparisons"));
    comparisons_->setAccessibleName(comparisonsLabel_->text());
    // With 40 passes, ShowProgress(10) fills the bar to 25%.
    progress_->setRange(0, passes);
    progress_->setValue(0);
    progress_->setVisible(true);
    progress_->setTextVisible(true);
    progress_->setFormat(QStringLiteral("%p%"));
    cancelButton_->setEnabled(true);
}

void SettingsBand::ShowProgress(int passes, std::int64_t hits) {
    progress_->setValue(passes);
    // The count so far; the screen's end writes the final one.
    hits_->setText(QString::number(hits));
}

void SettingsBand::ShowEnd(int passes, std::int64_t hits, bool stopped) {
    progress_->setValue(passes);
    hits_->setText(QString::number(hits));
    // End Run leaves the bar short of its end; it says why.
    progress_->setFormat(stopped ? tr("Ended by End Run at %p%") : QStringLiteral("%p%"));
}

void SettingsBand::ShowFinished(ScreenKind kind) {
    // The screen's button lost the focus when it was held, most often to
    // Cancel, where Enter would open the cancellation window: give it back.
    if (QWidget* focused = QApplication::focusWidget();
        focused == nullptr || focused == cancelButton_) {
        (kind == ScreenKind::Dimer ? dimerButton_ : hairpinButton_)->setFocus(Qt::OtherFocusReason);
    }
    // Save becomes available after the first screen ends, and it stays available from then on.
    saveButton_->setEnabled(true);
}

void SettingsBand::ShowFileName() {
    fileName_->setToolTip(PlainToolTip(path_));
    fileName_->setAccessibleDescription(path_);
    const int width = fileName_->width();
    // Until the label is shown and has a width, it holds the whole path; after that, ElideMiddle
    // keeps both ends of the path and drops its middle.
    const bool laidOut = fileName_->isVisible() && width > 0;
    fileName_->setText(laidOut ? fileName_->fontMetrics().elidedText(path_, Qt::ElideMiddle, width)
                               : path_);
}

bool SettingsBand::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the file-name label are handled, and only once a path is set. The base
    // eventFilter's result lets the event continue as usual.
    if (watched == fileName_ && event->type() == QEvent::Resize && !path_.isEmpty()) ShowFileName();
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantrel
