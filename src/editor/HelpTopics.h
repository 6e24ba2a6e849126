#pragma once
// Context help: the built-in topic texts, the choice of a topic by the focus codes and the active
// page, and the timing of the "F1 Help" button. No widget here: the window feeds focus changes and
// timer ticks into MainHelp and shows what it answers; the help window only displays the text.
//
// Topic texts are lists of lines. A line ending in "\n" carries a line break of its own, which
// shows as an empty line after it. helpText() joins the lines as the help window shows them.

#include <string>
#include <string_view>
#include <vector>

namespace tarnholm {

// Which focus code a topic answers: CurrentField2 ("Standard Option", page index 1),
// CurrentField1 ("POCSAG Address Option", page index 0) or CurrentCommand.
enum class HelpPage { Standard, Address, Command };

struct HelpTopic {
    HelpPage page;
    std::vector<int> numbers; // the focus codes that show this topic
    std::vector<std::string_view> lines;
};

// Every topic of the main window, in a fixed order.
const std::vector<HelpTopic>& helpTopics();
// The topic a focus code shows; nullptr for a number no topic answers.
const HelpTopic* findHelpTopic(HelpPage page, int number);
// The one topic of the Set dialog.
const std::vector<std::string_view>& setDialogHelpLines();

// The lines as the help window shows them: one after the other, each on a line of its own.
std::string helpText(const std::vector<std::string_view>& lines);
std::string setDialogHelpText();

// Page indexes of the main page control.
constexpr int kAddressPage = 0;
constexpr int kStandardPage = 1;

// The focus codes as the main window's refresh leaves them: as if the first field of the page had
// received the focus (the frequency on the address page, the out-of-range indicator on the
// standard page).
struct FocusCodes {
    int currentField1 = -1;
    int currentField2 = -1;
    int currentCommand = -1;
};
FocusCodes focusCodesAfterRefresh(int activePage);

// What pressing F1 or "F1 Help" asks of the window.
struct HelpAnswer {
    bool show = false; // open the help window (modal; emptied again when it closes)
    std::string text;  // may be empty: some fields open an empty window
};

enum class HelpTrigger { Key, Button };

// The main window's help. HelpFocusTicks counts the 200 ms ticks of tmrTime while "F1 Help" has
// the focus: a click right after the focus moved onto the button still answers for the field left,
// a button reached by Tab and pressed later answers nothing.
class MainHelp {
public:
    static constexpr int kTimerIntervalMs = 200; // tmrTime

    // "F1 Help" gets the focus: tmrTime starts.
    void buttonFocusIn();
    // "F1 Help" loses the focus: tmrTime stops, the count returns to 0.
    void buttonFocusOut();
    // A tmrTime tick; ignored while the timer is stopped.
    void timerTick();
    // Whether tmrTime runs; the window mirrors it on its QTimer after every call.
    bool timerRunning() const { return m_timerRunning; }
    int focusTicks() const { return m_ticks; }

    // F1 or "F1 Help": chooses the text from the focus codes and the active page. The button
    // clears the three codes afterwards (so F1 then shows nothing until another field is
    // entered); the key leaves them, so F1 again in the same field shows the same topic.
    HelpAnswer press(HelpTrigger trigger, int& currentField1, int& currentField2,
                     int& currentCommand, int activePage);
    HelpAnswer press(HelpTrigger trigger, FocusCodes& codes, int activePage) {
        return press(trigger, codes.currentField1, codes.currentField2, codes.currentCommand,
                     activePage);
    }

private:
    void stopTimer();

    bool m_timerRunning = false;
    int m_ticks = 0; // HelpFocusTicks
};

} // namespace tarnholm
