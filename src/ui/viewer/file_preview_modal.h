#pragma once

#include "ui/viewer/file_preview_frame.h"

class QLabel;
class QToolButton;

/// Pages through the files related to a flag: one page per path, and a navigation bar that always
/// shows: chevrons around a counter with two files or more, "Swipe or click to navigate files"
/// otherwise.
class FilePreviewModal : public FilePreviewFrame {
    Q_OBJECT
public:
    FilePreviewModal(const QStringList &paths, const QString &title, QWidget *parent = nullptr);

    /// Exist once loading has started and only with two paths or more.
    QToolButton *previousButton() const { return m_previousButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QLabel *counterLabel() const { return m_counter; }
    /// The hint shown with fewer than two paths.
    QLabel *hintLabel() const { return m_hint; }

protected:
    QWidget *buildNavigationBar() override;
    void updateNavigation() override;

private:
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_hint = nullptr;
};
