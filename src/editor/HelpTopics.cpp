/*
 * Holds the help text of the editor's main window and decides which of it a help press shows.
 * Topics are keyed by page (standard, address, command) and by the focus code a control writes
 * when it gets the focus. press checks the three current codes against per-page gates, joins the
 * lines of the matching topics into one text and, for a button press, clears the codes. A focus
 * timer on the button, driven by buttonFocusIn, timerTick and buttonFocusOut, makes the codes
 * stale once the button has held the focus for two ticks. The Set dialog has one fixed text.
 */
#include "HelpTopics.h"

namespace tarnholm {

namespace {

// Both ends are inclusive, so between(22, 22, 44) and between(44, 22, 44) are both true.
bool between(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// Standard-page codes with a help answer.
bool standardAnswers(int code) {
    // Codes 31 and 38 fall inside 22..44 but no standard topic lists them, so they pass this test
    // and append then adds no lines for them.
    return code == 1 || code == 3 || between(code, 22, 44);
}

// Address-page codes that pass the gate; the Set buttons (24, 33, 44, ...) and the code type
// (13) do not.
bool addressPassesGate(int code) {
    // Codes 1, 3, 5..7 and 10..12 are also left out, besides 13 and the Set buttons. 86 is the
    // highest code that passes.
    return code == 0 || code == 2 || code == 4 || code == 8 || code == 9 || between(code, 14, 23) ||
           between(code, 25, 32) || between(code, 34, 43) || between(code, 45, 54) ||
           between(code, 56, 65) || between(code, 67, 76) || between(code, 78, 86);
}

// Address-page codes whose topic is appended once the gate passed.
bool addressAnswers(int code) {
    // This test is wider than the gate: it takes all of 14..86, the Set-button codes included.
    // press only reaches it after some gate passed, and codes without a topic, such as 19 or 24,
    // add nothing through append.
    return code == 0 || code == 2 || code == 4 || code == 8 || code == 9 || between(code, 14, 86);
}

// Codes 1..5 are exactly the numbers of the five command topics.
bool commandAnswers(int code) {
    return between(code, 1, 5);
}

// Copies the topic's lines as views onto the static table's strings, so the views stay valid while
// the program runs. An unknown number leaves lines untouched.
void append(std::vector<std::string_view>& lines, HelpPage page, int number) {
    if (const HelpTopic* topic = findHelpTopic(page, number))
        lines.insert(lines.end(), topic->lines.begin(), topic->lines.end());
}

} // namespace

// Built on the first call as a function-local static, which C++ initializes once, even across
// threads. It is returned by reference, and callers keep pointers and views into it.
const std::vector<HelpTopic>& helpTopics() {
    // Each topic is {page, focus codes, lines}, with its title as the first line. One topic may
    // serve several codes, e.g. the Code topic answers 4, 9, 34, 45, 56 and 67. A line ending in
    // "\n" turns into a blank line after helpText adds its own newline.
    static const std::vector<HelpTopic> topics = {
        {HelpPage::Standard,
         {1},
         {
             "[ ] Out of Range Indicator",
             "When Out of Range Indicator is enabled, '[V]', the pager",
             "will beep, vibe and/or LED flash when an out of range",
             "condition exists per the Out of Range alert settings.\n",
             "The pager sets an out of range condition when it has lost",
             "synchronization with the POCSAG signal.\n",
             "The Out of Range Timer option appears with a default",
             "selection upon enabling this field.",
         }},
        {HelpPage::Standard,
         {3},
         {
             "[ ] Invert Data",
             "When Invert Data is enabled, '[V]', the incoming data received",
             "by the pager is inverted.\n",
             "NOTE: This option should normally be enabled. It should be",
             "disabled ONLY if the data is NOT inverted by the paging system.",
         }},
        {HelpPage::Standard,
         {22},
         {
             "Battery Charger off",
             "Battery charge off means the voltage of the completing",
             "charging of the pager charge battery.\n",
             "The Battery Charger off range is from 1.00 to 1.50.",
         }},
        {HelpPage::Standard,
         {23},
         {
             "Battery Recharge",
             "Battery Recharge means the voltage of the starting",
             "charging of the pager charge battery.\n",
             "The Battery Recharge range is from 1.00 to 1.50.",
         }},
        {HelpPage::Standard,
         {24},
         {
             "Low Battery Recovery",
             "Low Battery Recovery means the recovery voltage of the low",
             "battery.\n",
             "The Low Battery Recovery range is from 1.00 to 1.50.",
         }},
        {HelpPage::Standard,
         {25},
         {
             "Low Battery Warning",
             "Low Battery Warning means the warning voltage of the low",
             "battery.\n",
             "The Low Battery Warning range is from 1.00 to 1.50.",
         }},
        {HelpPage::Standard,
         {26},
         {
             "BEEP Frequency",
             "Frequency means the frequency of the speaker beeping.\n",
             "The BEEP Frequency range is from 1000 to 4000.",
         }},
        {HelpPage::Standard,
         {27},
         {
             "[ ] Reset key",
             "If the pager is powering on or receiving the message,",
             "you can press the reset key to turn off the alert,",
             "vibrate and LED light.",
         }},
        {HelpPage::Standard,
         {28},
         {
             "Out of Range|Out of Range Timer",
             "Out of Range Timer specifies the length of time after an",
             "out of range condition exists that a beep, vibe and/or",
             "LED flash prompt is displayed.\n",
             "NOTE: The Out of Range Indicator must be selected",
             "in order to access these selections.\n",
             "The range must between 10 and 600.",
         }},
        {HelpPage::Standard,
         {29},
         {
             "[ ] Out of Range|VIB",
             "When Vibrate is enabled, '[V]', the 'Out of Range' of the pager",
             "vibrates for a specified alert duration when an alert condition",
             "occurs.",
         }},
        {HelpPage::Standard,
         {30},
         {
             "[ ] Out of Range|BEEP",
             "When BEEP is enabled, '[V]', the 'Out of Range' of the pager beep",
             "for a specified alert duration when an alert condition occurs.",
         }},
        {HelpPage::Standard,
         {32},
         {
             "[ ] Out of Range|LED",
             "When LED is enabled, '[V]', the 'Out of Range' of the pager LED",
             "for a specified light flash duration when an alert condition occurs.",
         }},
        {HelpPage::Standard,
         {33, 34},
         {
             "Out of Range|Time and Cadence",
             "The time of each bit of Cadence is the number of 'Time field'",
             "multiplying 5ms.\n",
             "The Time range is from 1 to 99.\n",
             "Cadence can only key-in 0 or 1, must contain 8 characters.",
         }},
        {HelpPage::Standard,
         {35},
         {
             "Out of Range|Repeat cnt and Alert time",
             "Repeat count means repeating times of 'Cadence'.\n",
             "The Repeat cnt range is from 0 to 99.\n",
             "'Alert time' is a calculated value display to show the total",
             "alert time for the Out of Range alert settings. With this",
             "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer",
             "how many seconds long the alert will be.",
         }},
        {HelpPage::Standard,
         {36},
         {
             "[ ] Power On Alert|VIB",
             "When Vibrate is enabled, '[V]', the 'Power On Alert' of the pager",
             "vibrates for a specified alert duration when an alert condition",
             "occurs.",
         }},
        {HelpPage::Standard,
         {37},
         {
             "[ ] Power On Alert|BEEP",
             "When BEEP is enabled, '[V]', the 'Power On Alert' of the pager beep",
             "for a specified alert duration when an alert condition occurs.",
         }},
        {HelpPage::Standard,
         {39},
         {
             "[ ] Power On Alert|LED",
             "When LED is enabled, '[V]', the 'Power On Alert' of the pager LED",
             "for a specified light flash duration when an alert condition occurs.",
         }},
        {HelpPage::Standard,
         {40, 41},
         {
             "Power On Alert|Time and Cadence",
             "The time of each bit of Cadence is the number of 'Time field'",
             "multiplying 5ms.\n",
             "The Time range is from 1 to 99.\n",
             "Cadence can only key-in 0 or 1, must contain 8 characters.",
         }},
        {HelpPage::Standard,
         {42},
         {
             "Power On Alert|Repeat cnt and Alert time",
             "Repeat count means repeating times of 'Cadence'.\n",
             "The Repeat cnt range is from 0 to 99.\n",
             "'Alert time' is a calculated value display to show the total",
             "alert time for the Power On alert settings. With this",
             "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer",
             "how many seconds long the alert will be.",
         }},
        {HelpPage::Standard,
         {43},
         {
             "Standby Power LED ON",
             "The number of field of 'Standby Power LED ON' multiplying",
             "0.1 second is the period of time of light on the pager LED.\n",
             "The Standby Power LED ON range is from 1 to 30.",
         }},
        {HelpPage::Standard,
         {44},
         {
             "Standby Power LED OFF",
             "The number of field of 'Standby Power LED OFF' multiplying",
             "0.1 second is the period of time of light off the pager LED.\n",
             "The Standby Power LED OFF range is from 1 to 100.",
         }},
        {HelpPage::Address,
         {0},
         {
             "Serial Number  0000000000",
             "The Serial Number field is a read-only field that displays a",
             "pager's unique identification.  This field is not updated in the",
             "codeplug during pager interface to the programmer (read/program",
             "codeplug).  The field is not updated, so as to prevent field",
             "duplication among pagers.  Also, the field is not accessible by",
             "the programmer.\n",
             "NOTE:  The serial number is set at the factory and is only used",
             "for identification of a pager.  No two pager models are set to",
             "the same serial number.  The serial number only changes on the",
             "programmer display if a new codeplug has been loaded via disk or",
             "connected pager.",
         }},
        {HelpPage::Address,
         {2},
         {
             "Frequency",
             "Frequency Ranges",
             "VHF A Band 143.0000 to 152.9999",
             "VHF B Band 153.0000 to 162.9999",
             "VHF C Band 163.0000 to 174.0000",
             "VHF D Band 137.0000 to 142.9999",
             "UHF A Band 450.0000 to 459.9999",
             "UHF B Band 460.0000 to 470.0000",
             "900        929.0000 to 932.0000\n",
             "This is a formatted field that accepts numeric input only, all",
             "other entries are ignored. The format is specified in MHz, and",
             "the decimal, '.' is fixed. A value of 000.00000 indicates an",
             "inactive frequency.\n",
         }},
        {HelpPage::Address,
         {4, 9, 34, 45, 56, 67},
         {
             "Code",
             "The Code of your pager is actually the address of the pager.",
             "Depending on the type of pager, it may have the capability of",
             "having more than one address. This address is an identifying",
             "code.  When a pager recognizes its address, the pager knows",
             "that the transmitted message is intended for that pager.\n",
             "For POCSAG pagers the address is 7 digits long.  Valid digits",
             "are 0 - 9. The Code range is from 0,000,008 to 2,007,663,",
             "2,007,672 to 2,045,055 and 2,045,064 to 2,097,151.\n",
             "The frame is calculated as follows: Divide the code by 8. The",
             "remainder is the frame number. There is no frame restriction on",
             "the pagers; however, selecting codes in different frames can",
             "reduce the pager's battery life.",
         }},
        {HelpPage::Address,
         {8, 15, 35, 46, 57, 68},
         {
             "[ ] CapCode",
             "When CapCode is enabled, '[V]', the code address",
             "becomes active in the pager. Also, the fields for the address",
             "and type become accessible for the code address.",
         }},
        {HelpPage::Address,
         {14},
         {
             "Baud Rate",
             "There are three baud rates you can select from: POCSAG 512,",
             "POCSAG 1200, and POCSAG 2400. The baud rate selected must",
             "match the baud rate of the transmitting system.\n",
             "( ) POCSAG 512",
             "If POCSAG 512 is selected, the baud rate of the pocsag",
             "transmitting system should also be 512.\n",
             "( ) POCSAG 1200",
             "If POCSAG 1200 is selected, the baud rate of the pocsag",
             "transmitting system should also be 1200.\n",
             "( ) POCSAG 2400",
             "If POCSAG 2400 is selected, the baud rate of the pocsag",
             "transmitting system should also be 2400.",
         }},
        {HelpPage::Address,
         {16, 25, 36, 47, 58, 69},
         {
             "[ ] Code|D-Alert",
             "When D-Alert is enabled, '[V]', the 'Code' of the pager default",
             "alert for a specified alert duration when an alert condition occurs.\n",
             "When D-Alert is disabled, '[ ]', the list of the Extend ID of",
             "'Set button' will appear and can be set in different modes of",
             "the alert.",
         }},
        {HelpPage::Address,
         {17, 26, 37, 48, 59, 70},
         {
             "[ ] Code|VIB",
             "When Vibrate is enabled, '[V]', the 'Code' of the pager vibrates",
             "for a specified alert duration when an alert condition occurs.",
         }},
        {HelpPage::Address,
         {18, 27, 38, 49, 60, 71},
         {
             "[ ] Code|BEEP",
             "When BEEP is enabled, '[V]', the 'Code' of the pager beep",
             "for a specified alert duration when an alert condition occurs.",
         }},
        {HelpPage::Address,
         {20, 29, 40, 51, 62, 73},
         {
             "[ ] Code|LED",
             "When LED is enabled, '[V]', the 'Code' of the pager LED",
             "for a specified light flash duration when an alert condition occurs.",
         }},
        {HelpPage::Address,
         {21, 22, 30, 31, 41, 42, 52, 53, 63, 64, 74, 75},
         {
             "Code|Time and Cadence",
             "The time of each bit of Cadence is the number of 'Time field'",
             "multiplying 5ms.\n",
             "The Time range is from 1 to 99.\n",
             "Cadence can only key-in 0 or 1, must contain 8 characters.",
         }},
        {HelpPage::Address,
         {23, 32, 43, 54, 65, 76},
         {
             "Code|Repeat cnt and Alert time",
             "Repeat count means repeating times of 'Cadence'.\n",
             "The Repeat cnt range is from 0 to 99.\n",
             "'Alert time' is a calculated value display to show the total",
             "alert time for the different alert settings. With this",
             "<Time-5ms>*5*8*<Repeat cnt>/1000 would tell the programmer",
             "how many seconds long the alert will be.",
         }},
        {HelpPage::Address,
         {78, 79, 80, 81, 82, 83, 84, 85},
         {
             "Program Pager in that it performs an increment or decrement",
             "of the address after it has completed a successful write.\n",
             "The I-D range is from 0 to 8.",
         }},
        {HelpPage::Address,
         {86},
         {
             "[ ] LED Flash stay on",
             "When 'LED Flash stay on' is enabled, '[V]', 'Repeat cnt' of",
             "'Post Alert LED Flash Settings' is disabled, 'Flash time' of",
             "'Post Alert LED Flash Settings' displays 'Stay on'. When pager",
             "completes receiving the message, as same, pager should be flashed",
             "LED stay on after key pressed during paging alert. Only when",
             "connect the pager and charger interface, pager stops flash LED.",
         }},
        {HelpPage::Command,
         {1},
         {
             "Read/Program|Read Pager",
             "Read Pager starts the read transaction to read the codeplug from",
             "the pager. A dialog box appears on the desktop which displays",
             "the updated status of the pager read transaction.\n",
             "If the read operation is successful, all of the codeplug option",
             "windows open automatically on the desktop.\n",
             "F3 is the hot-key equivalent of Read Pager.",
         }},
        {HelpPage::Command,
         {2},
         {
             "Read/Program|Program Pager",
             "Program Pager starts the write transaction of the loaded",
             "codeplug into the pager. A dialog box appears on the desktop",
             "and the status of the pager write transaction gets updated.\n",
             "F4 is the hot-key equivalent of Rrogram Pager.",
         }},
        {HelpPage::Command,
         {3},
         {
             "File|Save Codeplug",
             "Save Codeplug  opens a File dialog box interface so that",
             "a codeplug file may be selected to be saved. The file to save",
             "must be a valid codeplug file or else the save command cancels",
             "itself.\n",
             "F7 is the hot-key equivalent of Save Codeplug.",
         }},
        {HelpPage::Command,
         {4},
         {
             "File|Load Codeplug",
             "Load Codeplug opens a File dialog box interface so that",
             "a codeplug file may be selected for loading. The file to load",
             "must be a valid codeplug file or else the load command cancels",
             "itself.\n",
             "If the load operation is successful, then all of the codeplug",
             "option windows open automatically on the desktop.\n",
             "F8 is the hot-key equivalent of Load Codeplug.",
         }},
        {HelpPage::Command,
         {5},
         {
             "File|Exit",
             "Exit quits the programmer operation and returns to WINDOWS.\n",
             "A prompt is displayed to make sure the user really wants to exit",
             "the programmer.\n",
             "F10 is the hot-key equivalent of Exit.",
         }},
    };
    return topics;
}

// A linear scan in table order that returns the first topic of the page listing number, so a
// number repeated in a later topic of the same page is never found. The pointer points into the
// static table.
const HelpTopic* findHelpTopic(HelpPage page, int number) {
    for (const HelpTopic& topic : helpTopics())
        if (topic.page == page)
            for (int n : topic.numbers)
                if (n == number)
                    return &topic;
    // Reached for page and number pairs that no topic lists, e.g. (Standard, 31); append then adds
    // nothing.
    return nullptr;
}

// One fixed text for the Set dialog, independent of any focus code. It is kept as views like the
// topic lines so that helpText joins it the same way.
const std::vector<std::string_view>& setDialogHelpLines() {
    static const std::vector<std::string_view> lines = {
        "Set|Time , Cadence , Repeat cnt and Flash time",
        "The 'Time field' of 'Set button', 'LED1 Cadence field', 'LED2",
        "Cadence field' and 'Repeat cnt field' mean the flash set of pager",
        "LED after completing receiving the message.\n",
        "The time of each bit of Cadence is the number of 'Time field'",
        "multiplying 5ms.\n",
        "The Time range is from 1 to 99.\n",
        "Cadence can only key-in 0 or 1, must contain 16 characters.\n",
        "Repeat count means repeating times of 'Cadence'.\n",
        "The Repeat cnt range is from 0 to 99.\n",
        "When 'LED Flash stay on' is enabled, '[V]','Repeat cnt' is",
        "disabled, 'Flash time' displays 'Stay on'. When pager completes",
        "receiving the message, as same, pager should be flashed LED stay on",
        "after key pressed during paging alert. Only when connect the pager",
        "and charger interface, pager stops flash LED.\n",
        "When 'LED Flash stay on' is disabled, '[ ]','Flash time' is",
        "a calculated value display to show the total flash time for",
        "the different flash settings. With this",
        "<Time-5ms>*5*16*<Repeat cnt>/1000 would tell the programmer",
        "how many seconds long the flash LED will be.\n\n\n",
        "Set|Extend ID and Extend ID function",
        "Extend ID will appear when the D-Alert is disabled.\n",
        "The symbol from ?0 to ?F are the content of messages,",
        "consisting of 2 characters.\n",
        "The 'question mark ?' from ?0 to ?F can be input any",
        "number from 0 to F.\n",
        "When Extend ID is enabled, [V], Extend ID function can",
        "be set in different modes of the alert.\n",
        "Default Alert",
        "Run Default Alert.\n",
        "Alert X2",
        "Run Default Alert 2 times.\n",
        "Alert X3",
        "Run Default Alert 3 times.\n",
        "Alert X4",
        "Run Default Alert 4 times.\n",
        "Alert X16",
        "Run Default Alert 16 times.\n",
        "Alert X32",
        "Run Default Alert 32 times.\n",
        "Shutdown Pager",
        "When received the code, the Pager will turn off receiver,",
        "until the pager rest on charger and take back for service or",
        "re-install battery.\n",
        "Range Alert",
        "A kind of test mode, when receiving the Range Alert code,",
        "the unit will Alert as setting for help confirm the Tarnholm",
        "pager is in service range.\n",
        "Search Alert",
        "The feature help user to search the unit, when they forget",
        "where it is.\n",
        "Selftest Alert",
        "The test mode is designed for user easy to check Tarnholm",
        "pager whether work normal or not.\n",
        "Outrange ON and Outrange OFF",
        "Outrange setting is help to turn ON/OFF service range detection,",
        "when change the mode which do not affect the Codeplug, because",
        "that will reset to Codeplug setting when power on by remove from",
        "charger.",
    };
    return lines;
}

// Puts a newline between lines, with none before the first or after the last. Example: {"A\n",
// "B"} gives "A\n\nB", with a blank line in between; an empty list gives "".
std::string helpText(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

// Builds a new string on each call.
std::string setDialogHelpText() {
    return helpText(setDialogHelpLines());
}

// After a page refresh the focus code is set as if the page's first help control had the focus.
// The standard page gets currentField2 = 1 (the Out of Range Indicator topic); any other page gets
// currentField1 = 2 (the Frequency topic). The other members keep their FocusCodes defaults.
FocusCodes focusCodesAfterRefresh(int activePage) {
    FocusCodes codes;
    if (activePage == kStandardPage)
        codes.currentField2 = 1;
    else
        codes.currentField1 = 2;
    return codes;
}

// m_ticks is not reset here; stopTimer is what zeroes it, and focus-out calls stopTimer.
void MainHelp::buttonFocusIn() {
    m_timerRunning = true;
}

// Leaving the button ends the count and zeroes it, so the next focus-in counts from 0.
void MainHelp::buttonFocusOut() {
    stopTimer();
}

// Ticks outside a focus-in to focus-out span are ignored. Two ticks while the button has the focus
// make the next press drop the stored codes.
void MainHelp::timerTick() {
    if (m_timerRunning)
        ++m_ticks;
}

// Focus-out and a successful press both call this, so the flag and the count are always reset
// together.
void MainHelp::stopTimer() {
    m_timerRunning = false;
    m_ticks = 0;
}

// Takes the three focus codes by reference and may set them to -1. activePage chooses which page's
// topic is used. The returned answer keeps its default show unless one of the gates passed.
HelpAnswer MainHelp::press(HelpTrigger trigger, int& currentField1, int& currentField2,
                           int& currentCommand, int activePage) {
    // The button has had the focus for a while (reached by Tab, not by the click itself): the
    // field that was left no longer counts.
    if (m_ticks >= 2) {
        // A click gives the button the focus and presses it at once, so fewer than two ticks have
        // passed and the field the user left still counts.
        stopTimer();
        // With all three codes at -1, none of the tests below passes, so such a press shows
        // nothing.
        currentField1 = currentField2 = currentCommand = -1;
    }
    HelpAnswer answer;
    // Both page gates are tested whatever page is active. For example, currentField1 = 2 while the
    // standard page is active sets show but adds no address lines, leaving an empty text. Address
    // code 19 passes the gate but has no topic, with the same result.
    if (standardAnswers(currentField2) || addressPassesGate(currentField1) ||
        commandAnswers(currentCommand)) {
        stopTimer();
        std::vector<std::string_view> lines;
        // The text can combine one page topic and then the command topic, joined into one text.
        if (activePage == kStandardPage && standardAnswers(currentField2))
            append(lines, HelpPage::Standard, currentField2);
        if (activePage == kAddressPage && addressAnswers(currentField1))
            append(lines, HelpPage::Address, currentField1);
        // The command topic is added on either page.
        if (commandAnswers(currentCommand))
            append(lines, HelpPage::Command, currentCommand);
        answer.show = true;
        answer.text = helpText(lines);
    }
    // A button press uses up the codes, so the next press answers only after a control writes a
    // new code. Other triggers leave the codes in place for repeated presses.
    if (trigger == HelpTrigger::Button)
        currentField1 = currentField2 = currentCommand = -1;
    return answer;
}

} // namespace tarnholm
