// An up-down spinner: two small arrow buttons that step a position within a
// range. It shows no number of its own; a label beside it does.
#pragma once

#include <QWidget>

class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(const QString& name, QWidget* parent = nullptr);

    int position() const { return position_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setRange(int min, int max);
    // Clamped into the range; emits changed() when the position moves.
    void setPosition(int position);

    // What a click on an arrow does: one step, then mouseDown().
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void changed(int position);
    // A mouse button went down on one of the arrows (after its step).
    void mouseDown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};
