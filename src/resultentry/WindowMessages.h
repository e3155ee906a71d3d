#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tessaly::resultentry {

// The message boxes of the result-entry window, described by text, style
// number (buttons + icon + default button: 16 critical OK, 48 exclamation OK,
// 64 information OK, 292 Yes/No question with No default) and title. The
// answer is the button pressed (1 OK, 6 Yes, 7 No). Tests install an
// answerer that records the message instead of showing a modal box.
class WindowMessages
{
public:
    static constexpr int OK = 1;
    static constexpr int Yes = 6;
    static constexpr int No = 7;

    using Answerer = std::function<int(const QString &text, int style, const QString &title)>;

    static int show(QWidget *parent, const QString &text, int style, const QString &title);
    // An empty answerer restores the real message boxes.
    static void setAnswerer(Answerer answerer);
};

} // namespace tessaly::resultentry
