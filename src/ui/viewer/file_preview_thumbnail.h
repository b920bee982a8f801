#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>

/// A 100 x 100 tile of a related file: the picture when the file decodes as an image, otherwise a
/// grey placeholder. Decoding happens on a worker thread.
class FilePreviewThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { pending, missing, undecodable, image };

    FilePreviewThumbnail(const QString &path, const QColor &accent, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {100, 100}; }
    State state() const { return m_state; }
    const QString &path() const { return m_path; }

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QColor m_accent;
    State m_state = State::pending;
    QImage m_image;
};
