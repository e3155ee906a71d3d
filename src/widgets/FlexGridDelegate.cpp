#include "FlexGridDelegate.h"

#include "FlexGridModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tessaly::widgets {

namespace {
constexpr int BadgePadding = 3; // pixels on either side of the letters
}

FlexGridDelegate::FlexGridDelegate(QAbstractItemView *view, const QWidget *focusOwner)
    : QStyledItemDelegate(view), m_view(view), m_focusOwner(focusOwner)
{
}

void FlexGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    const bool focused = m_focusOwner && m_focusOwner->hasFocus() && index == m_view->currentIndex();
    if (focused)
        cell.state |= QStyle::State_HasFocus;
    const QString letters = index.data(FlexGridModel::FlagLettersRole).toString();
    if (letters.isEmpty()) {
        QStyledItemDelegate::paint(painter, cell, index);
        if (focused)
            paintFocusFrame(painter, option);
        return;
    }
    const QRect badge = badgeRect(option, letters);
    // The cell's look over its whole width, its text up to the badge, where
    // it is cut short as any text too long for its cell.
    QStyleOptionViewItem whole(cell);
    initStyleOption(&whole, index);
    whole.text.clear();
    QStyle *style = whole.widget ? whole.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &whole, painter, whole.widget);
    QStyleOptionViewItem text(cell);
    initStyleOption(&text, index);
    text.rect.setRight(badge.left() - 2);
    text.state &= ~QStyle::State_HasFocus;
    text.backgroundBrush = Qt::NoBrush;
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, text.widget);
    paintBadge(painter, badge, letters, index.data(FlexGridModel::FlagColourRole).value<QColor>(), option.font);
    if (focused)
        paintFocusFrame(painter, option);
}

void FlexGridDelegate::paintFocusFrame(QPainter *painter, const QStyleOptionViewItem &option) const
{
    constexpr int Width = 2; // pixels
    painter->save();
    QPen pen(option.palette.color(QPalette::Active, QPalette::Text), Width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(option.rect).adjusted(Width / 2.0, Width / 2.0, -Width / 2.0, -Width / 2.0));
    painter->restore();
}

QFont FlexGridDelegate::badgeFont(const QFont &cellFont)
{
    QFont font = cellFont;
    font.setBold(true);
    return font;
}

// At the right end of the cell, as wide as the letters and a little more,
// but never over more than half the cell: an analyser may send a long flag
// ("HEMOLYZED SAMPLE"), and the value it is about stays readable beside it.
QRect FlexGridDelegate::badgeRect(const QStyleOptionViewItem &option, const QString &letters)
{
    const QFontMetrics metrics(badgeFont(option.font));
    const int width = std::min(metrics.horizontalAdvance(letters) + 2 * BadgePadding, option.rect.width() / 2);
    return {option.rect.right() - width - 1, option.rect.top() + 2, width, option.rect.height() - 4};
}

// The row's flag letters in white on a rounded badge of the flag's colour,
// cut short with an ellipsis when the badge is narrower than they are.
void FlexGridDelegate::paintBadge(QPainter *painter, const QRect &badge, const QString &letters, const QColor &colour,
                                  const QFont &cellFont)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(badge, 3, 3);
    painter->setPen(Qt::white);
    const QFont font = badgeFont(cellFont);
    painter->setFont(font);
    // Letters that fit stay whole: eliding them to the exact width they take
    // would cut them short too, as the measure is rounded.
    const QFontMetrics metrics(font);
    const int room = badge.width() - 2 * BadgePadding;
    const QString shown = metrics.horizontalAdvance(letters) <= room
                              ? letters
                              : metrics.elidedText(letters, Qt::ElideRight, std::max(0, room));
    painter->drawText(badge, Qt::AlignCenter, shown);
    painter->restore();
}

} // namespace tessaly::widgets
