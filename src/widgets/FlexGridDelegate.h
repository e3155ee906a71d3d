#pragma once

#include "tessaly_widgets_export.h"

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tessaly::widgets {

// Draws a flex grid's cells as any item view does, except that the current
// cell shows the focus while the grid holding the view has it (the view
// itself never takes the focus; the frame is the grid's own, so every style
// shows it), and that a flagged row's cell of the flag
// column ends in a badge with the flag's letters, its text cut short before it.
class TESSALY_WIDGETS_EXPORT FlexGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FlexGridDelegate(QAbstractItemView *view, const QWidget *focusOwner);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a flagged cell's badge lies.
    static QRect badgeRect(const QStyleOptionViewItem &option, const QString &letters);

private:
    static QFont badgeFont(const QFont &cellFont);
    // The current cell of a grid that has the focus: a frame in the text
    // colour inside the cell, drawn by the grid whatever the style draws.
    void paintFocusFrame(QPainter *painter, const QStyleOptionViewItem &option) const;
    static void paintBadge(QPainter *painter, const QRect &badge, const QString &letters, const QColor &colour,
                           const QFont &cellFont);

    const QAbstractItemView *m_view;
    const QWidget *m_focusOwner;
};

} // namespace tessaly::widgets
