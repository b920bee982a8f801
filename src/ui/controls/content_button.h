#pragma once

#include <QAbstractButton>

/// A button whose look is the widgets laid out in it (icon, texts, chevron) and its style sheet
/// (background, :hover, :focus): a row or card that acts as one control. It takes the keyboard
/// focus and Space and Enter press it like a tap. Give it an accessible name and a :focus look.
class ContentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ContentButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
