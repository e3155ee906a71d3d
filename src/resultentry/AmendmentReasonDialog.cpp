/*
 * Builds a small form around one test, reason(), which passes the typed text through
 * EntryRules::amendmentReason. That test enables the OK button, guards its click and supplies the
 * value ask returns, so the three cannot disagree. ask runs the whole exchange on a local dialog.
 */
#include "AmendmentReasonDialog.h"

#include "EntryRules.h"
#include "widgets/WholeCharacters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly::resultentry {

AmendmentReasonDialog::AmendmentReasonDialog(const QString &requestNum, QWidget *parent)
    : QDialog(parent)
    , m_lblQuestion(new QLabel(EntryRules::amendmentQuestion(requestNum), this))
    , m_txtReason(new QLineEdit(this))
    , m_cmdOK(new QPushButton(QStringLiteral("&OK"), this))
    , m_cmdCancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmAmendmentReason"));
    setWindowTitle(EntryRules::AmendmentTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    m_lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    m_lblQuestion->setWordWrap(true);
    m_txtReason->setObjectName(QStringLiteral("txtReason"));
    widgets::WholeCharacters::limit(m_txtReason, EntryRules::AmendmentReasonMaxLength);
    m_lblQuestion->setBuddy(m_txtReason);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdOK->setDefault(true);
    // textChanged has not fired for the empty box, so the starting state is set by hand.
    m_cmdOK->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblQuestion);
    layout->addWidget(m_txtReason);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(m_txtReason, &QLineEdit::textChanged, this, [this] { m_cmdOK->setEnabled(reason().has_value()); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] {
        // The click is tested again, so this path to accept() needs a reason whatever state the
        // button is in.
        if (reason())
            accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_txtReason->setFocus();
}

std::optional<QString> AmendmentReasonDialog::reason() const
{
    return EntryRules::amendmentReason(m_txtReason->text());
}

std::optional<QString> AmendmentReasonDialog::ask(const QString &requestNum, QWidget *parent)
{
    AmendmentReasonDialog dialog(requestNum, parent);
    // exec() blocks until the dialog closes; any outcome but Accepted drops what was typed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text is read while the dialog and its line edit are still alive on this stack frame.
    return dialog.reason();
}

} // namespace tessaly::resultentry
