#pragma once
// TGauge: the page-load gauge of the bottom panel, a horizontal bar filled from the left
// in proportion to Position / Max.
#include <QColor>
#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
public:
    // Max 100, Position 0; background Color light grey, BarColor green.
    explicit TGauge(QWidget* parent = nullptr);

    // The largest position (a Max below 1 draws an empty bar). Redraws.
    int Max() const { return max_; }
    void SetMax(int max);
    // The position shown; drawn clamped to 0..Max but kept as written. Redraws on change.
    int Position() const { return position_; }
    void SetPosition(int position);

    // The colour behind the bar and the bar's colour.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QColor BarColor() const { return barColor_; }
    void SetBarColor(const QColor& color);

    // The width in pixels of the filled part for the current values.
    int FilledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int max_ = 100;
    int position_ = 0;
    QColor color_{220, 220, 220};
    QColor barColor_{0, 160, 0};
};
