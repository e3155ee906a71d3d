#include "FlexGridDelegate.h"

#include "FlexGridModel.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace tessaly::widgets {

FlexGridDelegate::FlexGridDelegate(QAbstractItemView *view, const QWidget *focusOwner)
    : QStyledItemDelegate(view), m_view(view), m_focusOwner(focusOwner)
{
}

void FlexGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    if (m_focusOwner && m_focusOwner->hasFocus() && index == m_view->currentIndex())
        cell.state |= QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
    paintFlag(painter, option, index);
}

// The row's flag letters in white on a rounded badge of the flag's colour,
// at the right end of the cell, over whatever text runs there.
void FlexGridDelegate::paintFlag(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString letters = index.data(FlexGridModel::FlagLettersRole).toString();
    if (letters.isEmpty())
        return;
    const QColor colour = index.data(FlexGridModel::FlagColourRole).value<QColor>();
    QFont font = option.font;
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int padding = 3;
    const int width = std::min(metrics.horizontalAdvance(letters) + 2 * padding, option.rect.width() - 2);
    const QRect badge(option.rect.right() - width - 1, option.rect.top() + 2, width, option.rect.height() - 4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(badge, 3, 3);
    painter->setPen(Qt::white);
    painter->setFont(font);
    painter->drawText(badge, Qt::AlignCenter, letters);
    painter->restore();
}

} // namespace tessaly::widgets
