#pragma once

#include "tessaly_resultentry_export.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly::resultentry {

// The modal question a save of verified results asks first: why they are
// amended. OK takes the reason and stays disabled while the box holds
// nothing but blanks (EntryRules::amendmentReason); Cancel, Esc and the
// close box give none, and the save then writes nothing.
class TESSALY_RESULTENTRY_EXPORT AmendmentReasonDialog : public QDialog
{
    Q_OBJECT

public:
    AmendmentReasonDialog(const QString &requestNum, QWidget *parent = nullptr);

    // The reason as typed so far, when it is one.
    std::optional<QString> reason() const;

    // Shows the question modally over `parent`: the reason, or none when the
    // user cancelled.
    static std::optional<QString> ask(const QString &requestNum, QWidget *parent);

private:
    QLabel *m_lblQuestion = nullptr;
    QLineEdit *m_txtReason = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};

} // namespace tessaly::resultentry
