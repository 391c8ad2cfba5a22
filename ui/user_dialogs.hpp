#pragma once

#include <QString>
#include <memory>
#include <optional>

class QMessageBox;
class QPrinter;
class QWidget;

namespace vantrel {

// What a message box is for: its icon, nothing else.
enum class MessageKind { Note, Error };

// Every modal question the window asks the user. The window holds one and
// never calls a file dialog, message box or print dialog by itself, so a test
// can answer them in its place.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    // The file chosen in the open dialog, or an empty text when none was.
    // The dialog starts in `folder`; `filters` are its choices, ";;" between
    // them; `selectedFilter` names the one shown first and, on return, the one
    // the user left chosen.
    virtual QString OpenFileName(QWidget* parent, const QString& folder, const QString& filters,
                                 QString& selectedFilter) = 0;
    // The file chosen in the save dialog (`suggestion` is offered first), or
    // an empty text when the dialog was cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& suggestion,
                                 const QString& filter) = 0;
    // A modal box with an OK button only; returns once the user has closed it.
    virtual void Message(QWidget* parent, MessageKind kind, const QString& title,
                         const QString& text) = 0;
    // A question answered Yes (true) or No; `yes` is the Yes button's caption.
    virtual bool Ask(QWidget* parent, const QString& title, const QString& text,
                     const QString& yes) = 0;
    // A whole number from `minimum` to `maximum`, `value` offered; nothing when cancelled.
    virtual std::optional<int> AskNumber(QWidget* parent, const QString& title,
                                         const QString& label, int value, int minimum,
                                         int maximum) = 0;
    // Lets the user set up `printer` (a printer, or a PDF file); false when cancelled.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

// The box Message shows: its text is plain, whatever names and paths it quotes.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, MessageKind kind, const QString& title,
                                            const QString& text);

// The box Ask shows: `yes` and No, No the default; its text is plain too.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& title,
                                             const QString& text, const QString& yes);

// The platform's own dialogs.
std::unique_ptr<UserDialogs> MakePlatformDialogs();

}  // namespace vantrel
