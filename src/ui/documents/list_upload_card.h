#pragma once

#include "ui/intake/upload_target_button.h"

/// The upload card above the file list: "Drop files here" (or "Drop to upload" while files are
/// dragged over it), "or use Upload File", "Ready to upload". A tap (or Enter/Space) asks for the
/// file picker; drops are taken by the window.
class ListUploadCard : public UploadTargetButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;
    explicit ListUploadCard(QWidget *parent = nullptr);

    /// The first line as shown now.
    QString headline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
