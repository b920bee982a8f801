#pragma once

#include "ui/viewer/file_preview_frame.h"

class PreviewThumbnailStrip;
class QLabel;
class QPushButton;

/// Pages through the files of an upload batch: one page per file, a thumbnail strip with a counter
/// and "Previous" / "Next" buttons below when there is more than one file.
class FilePreviewDialog : public FilePreviewFrame {
    Q_OBJECT
public:
    FilePreviewDialog(const QStringList &files, const QString &title, QWidget *parent = nullptr);

    /// Exist once loading has started and only with more than one file.
    QPushButton *previousButton() const { return m_previousButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QLabel *counterLabel() const { return m_counter; }
    PreviewThumbnailStrip *thumbnailStrip() const { return m_strip; }

protected:
    QWidget *buildNavigationBar() override;
    void updateNavigation() override;

private:
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QLabel *m_counter = nullptr;
    PreviewThumbnailStrip *m_strip = nullptr;
};
