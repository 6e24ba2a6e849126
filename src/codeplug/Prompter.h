#pragma once
// Every message box of the program goes through a Prompter: the window shows a real box, the
// command-line tool prints it and answers from its flags, tests record it and script the answer.

#include <string>
#include <vector>

namespace tarnholm {

// The window caption, which plain message boxes carry.
extern const char* const kAppTitle;
// Caption of the serial port's own error box.
extern const char* const kPortCaption;

enum class BoxIcon { None, Warning, Information, Error, Question };
enum class BoxButtons { Ok, RetryCancel, YesNo };
enum class Answer { Ok, Retry, Cancel, Yes, No };

struct MessageBox {
    std::string caption;
    std::string text;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    // The button Enter presses: the first one unless a question says otherwise.
    Answer defaultAnswer = Answer::Ok;

    bool operator==(const MessageBox&) const = default;

    // The same box with another default button.
    MessageBox withDefault(Answer answer) const {
        MessageBox box = *this;
        box.defaultAnswer = answer;
        return box;
    }

    // A plain box: application title, no icon, OK.
    static MessageBox plain(std::string text) {
        return {kAppTitle, std::move(text), BoxIcon::None, BoxButtons::Ok, Answer::Ok};
    }
    static MessageBox captioned(std::string caption, std::string text, BoxIcon icon = BoxIcon::None,
                                BoxButtons buttons = BoxButtons::Ok) {
        const Answer first = buttons == BoxButtons::YesNo         ? Answer::Yes
                             : buttons == BoxButtons::RetryCancel ? Answer::Retry
                                                                  : Answer::Ok;
        return {std::move(caption), std::move(text), icon, buttons, first};
    }
    static MessageBox error(std::string text) {
        return {"Error", std::move(text), BoxIcon::Error, BoxButtons::Ok, Answer::Ok};
    }
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the box and returns the button pressed (Ok for a box with only OK).
    virtual Answer show(const MessageBox& box) = 0;
};

// Records every box; answers from a script, then with the default answer.
class RecordingPrompter : public Prompter {
public:
    std::vector<MessageBox> boxes;
    std::vector<Answer> script;
    Answer fallback = Answer::Ok;

    Answer show(const MessageBox& box) override;
};

// Progress gauge 0..100.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setValue(int percent) = 0;
};

class NullProgress : public Progress {
public:
    int value = 0;
    void setValue(int percent) override { value = percent; }
};

} // namespace tarnholm
