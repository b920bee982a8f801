#pragma once

#include "ui/intake/upload_target_button.h"

/// The upload tile in the first cell of the file grid: "Drop files here", "or use Upload File",
/// "Ready to upload". Highlighted while hovered or while files are dragged over it; a tap (or
/// Enter/Space) asks for the file picker. Drops themselves are taken by the window.
class EmptyStateCard : public UploadTargetButton {
    Q_OBJECT
public:
    explicit EmptyStateCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
