/*
 * Each name is an inline constexpr char array, so every file that includes this sees one shared
 * definition. The string a constant holds keeps its own spelling, which often differs from the
 * constant's name: kDimerButton holds "Vantrel_Check" and kThresholdBox holds "Combo1". Code that
 * looks a control up must pass the constant, never a name rebuilt from the identifier. Changing a
 * value renames the control for the window and for whoever finds it, both at once.
 */
#pragma once

// The object names of the main window's controls that its design fixes: the
// window names its controls by them, and whoever drives it finds them by them.
namespace vantrel::control {

inline constexpr char kDimerButton[] = "Vantrel_Check";
inline constexpr char kHairpinButton[] = "HairpinCompare";
inline constexpr char kCancelButton[] = "cmdCancel";
inline constexpr char kSaveButton[] = "SaveDataButton";
inline constexpr char kThresholdBox[] = "Combo1";
inline constexpr char kSaltBox[] = "Salt";
inline constexpr char kCtBox[] = "Ct";
inline constexpr char kDgTempBox[] = "dGTemp";
inline constexpr char kHitsBox[] = "txtHits";
inline constexpr char kSequencesBox[] = "Text2";
inline constexpr char kComparisonsBox[] = "txtComparisons";
// The labels beside the boxes above, one constant each.
inline constexpr char kThresholdLabel[] = "Label1";
inline constexpr char kComparisonsLabel[] = "Label2";
inline constexpr char kSequencesLabel[] = "Label3";
inline constexpr char kHitsLabel[] = "Label4";
inline constexpr char kSaltLabel[] = "Label5";
inline constexpr char kCtLabel[] = "Label6";
inline constexpr char kDgTempLabel[] = "Label7";
inline constexpr char kFileName[] = "lblFileName";
inline constexpr char kProgress[] = "ProgressBar1";
inline constexpr char kReportPane[] = "RichTextBox1";
// The menus and their items.
inline constexpr char kFileMenu[] = "mnuItemFile";
inline constexpr char kOpenItem[] = "mnuItemOpen";
inline constexpr char kSaveAsItem[] = "mnuItemSaveAs";
inline constexpr char kPrintItem[] = "nmuItemPrint";
inline constexpr char kExitItem[] = "mnuItemExit";
inline constexpr char kHelpMenu[] = "mnuItemHelp";
inline constexpr char kAboutItem[] = "mnuItemAbout";

}  // namespace vantrel::control
