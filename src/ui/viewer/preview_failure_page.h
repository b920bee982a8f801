#pragma once

#include <QWidget>

class ElidingLabel;

/// The page of a file that cannot be shown: a broken-picture icon, "Failed to load image" and the
/// file's path.
class PreviewFailurePage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewFailurePage(QWidget *parent = nullptr);
    void setPath(const QString &path);
    QString path() const;

private:
    ElidingLabel *m_path;
};
