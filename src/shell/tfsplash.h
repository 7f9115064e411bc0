#pragma once
// The window shown while the program starts: borderless, centred, fading in from fully
// transparent by 5 alpha steps every 50 ms.
#include <QTimer>
#include <QWidget>

class QLabel;

class TFSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFSplash(QWidget *parent = nullptr);

    /// Current alpha, 0 to 255.
    int alpha() const { return m_alpha; }
    /// True while the fade runs.
    bool fading() const { return m_timer.isActive(); }

    QLabel *Label1;

signals:
    /// The fade reached full opacity and the timer stopped.
    void terminado();

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void tick();
    void ponOpacidad(qreal o);

    QTimer m_timer;
    int m_alpha = 0;
};
