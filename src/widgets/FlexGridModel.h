#pragma once

#include "tessaly_widgets_export.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tessaly::widgets {

// The cells of a flex grid: a table of texts, row by row in one flat vector,
// whose first fixedRows() rows and fixedCols() columns are fixed cells. Fixed
// cells are enabled but never selectable and are drawn with the fixed
// brushes; no cell is editable. Rows and columns come and go through the
// model's insert and remove notifications, so a view keeps the sizes and
// hidden state of the columns that stay.
//
// The model checks no numbers beyond Qt's own index checks; FlexGrid checks
// every number its callers give before it gets here.
class TESSALY_WIDGETS_EXPORT FlexGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlexGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // New cells are empty; cells past the new count are dropped.
    void setRows(int rows);
    void setCols(int cols);

    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    void setFixedRows(int fixedRows);
    void setFixedCols(int fixedCols);
    bool isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

    const QString &text(int row, int col) const { return m_texts[offset(row, col)]; }
    void setText(int row, int col, const QString &text);
    // Empties every cell, fixed ones included.
    void clearTexts();
    // Writes a table from cell 0,0 on: row r of `table` into row r, cut to
    // the grid's rows and columns; cells it does not reach keep their text.
    void setTexts(const QList<QStringList> &table);

    // A data row's flag: short letters and their colour. The row's ordinary
    // cells are tinted with the colour, and the cell of the flag column
    // answers FlagLettersRole and FlagColourRole, which the delegate draws
    // as a badge. Letters are never drawn by colour alone.
    enum Role { FlagLettersRole = Qt::UserRole + 1, FlagColourRole };
    // The explanation, when there is one, is the row's tool tip.
    void setRowFlag(int row, const QString &letters, const QColor &colour, const QString &explanation = {});
    QString rowFlag(int row) const;
    QString rowFlagExplanation(int row) const;
    QColor rowFlagColour(int row) const;
    int flagColumn() const { return m_flagColumn; }
    void setFlagColumn(int col);

    // The look of fixed cells, from the grid's palette.
    void setFixedBrushes(const QBrush &background, const QBrush &foreground);

private:
    qsizetype offset(int row, int col) const { return qsizetype(row) * m_cols + col; }
    void cellsChanged(int rowFrom, int colFrom, int rowTo, int colTo, const QList<int> &roles = {});
    void fixedChanged(int oldFixedRows, int oldFixedCols);

    int m_rows = 0;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    QVector<QString> m_texts;
    struct RowFlag
    {
        QString letters;
        QColor colour;
        QString explanation;
    };
    QVector<RowFlag> m_flags; // one per row
    int m_flagColumn = -1;
    QBrush m_fixedBackground;
    QBrush m_fixedForeground;
};

} // namespace tessaly::widgets
