#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

/// The findings list's filter row: the search field, "Filter by Date", the sort menu and the type
/// menu. On one line when there is room; otherwise the search field takes a line of its own and
/// the three controls follow on as many lines under it as they need, so nothing overlaps or is
/// cut however narrow the view.
class FlagFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FlagFilterBar(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QPushButton *dateButton() const { return m_dateButton; }
    QString searchText() const;
    /// Shows the filters in force.
    void showState(bool dated, const QString &sortBy, const std::optional<QString> &flagType);
    /// Colours picked by theme: icons, the outlined button and the type menu's label.
    void applyTheme(bool dark);
    /// Whether the controls share the search field's line.
    bool isOneLine() const { return m_oneLine; }
    QSize sizeHint() const override;
    /// As narrow as the widest control.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    /// Once per change of the search text.
    void searchChanged(const QString &text);
    void dateFilterRequested();
    void sortChosen(const QString &sortBy);
    /// The empty text is "All Types".
    void typeChosen(const QString &flagType);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Where the search field and the controls go at a width; the last entry is the height.
    QList<QRect> arrangement(int width) const;
    int oneLineWidth() const;

    QLineEdit *m_search = nullptr;
    QPushButton *m_dateButton = nullptr;
    QComboBox *m_sortMenu = nullptr;
    QComboBox *m_typeMenu = nullptr;
    bool m_oneLine = true;
};
