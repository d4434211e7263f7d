#pragma once
// What the two skinned controls share: the resource file they draw from, Autosize and
// Stretch, the hint, the mouse events named after the design's, and the drawing of one
// picture (unscaled, autosized or stretched with the Mitchell filter).
// The controls are light: Qt draws them on their parent's surface (no native window), and
// parts the picture does not cover show the parent.
#include "skin/TRecFile.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace skin {

class TRecControl : public QWidget {
    Q_OBJECT
public:
    // The resource file the pictures come from; nullptr (the default) loads no pictures.
    // Not owned; a destroyed file reads as nullptr. Subclasses reload every picture.
    TRecFile* RecFile() const { return recFile_.data(); }
    virtual void SetRecFile(TRecFile* file) = 0;

    // Autosize: the control takes its picture's size. Stretch: the picture is resampled
    // to the control's size. Writing true to one writes false to the other; writing
    // false changes only the one written. Both redraw.
    bool Autosize() const { return autosize_; }
    void SetAutosize(bool on);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);

    // The hint (tooltip) text and whether it is shown.
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);

    // Set only while hosted by a designer: then unscaled drawing fills white first and a
    // dashed black outline is drawn round the control.
    bool DesignMode() const { return designMode_; }
    void SetDesignMode(bool on);

    // What the control draws now, before any stretching (the display or frame picture).
    virtual const QImage& Shown() const = 0;

    // Makes, several at once on worker threads, the stretched picture each of controls
    // draws at its present size (as its paint would: Autosize applied, then, with Stretch
    // and a picture, the picture resampled unless it already is at that size); their
    // paints then only draw. Window thread only; returns when every picture is made.
    static void PrepareDrawings(const QList<TRecControl*>& controls);

signals:
    // Raised after a release inside the control that follows a press on it.
    void OnClick(QWidget* sender);
    // Never raised: a double click is handled as a second press (two clicks).
    void OnDblClick(QWidget* sender);
    // button: the button pressed or released; modifiers: Shift, Ctrl, Alt held; pos: in
    // the control's coordinates.
    void OnMouseDown(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseUp(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // buttons: the buttons held during the move.
    void OnMouseMove(QWidget* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseEnter(QWidget* sender);
    void OnMouseLeave(QWidget* sender);

protected:
    explicit TRecControl(QWidget* parent);

    // Recomputes what is shown and repaints it; subclasses decide what is shown.
    virtual void Redraw() = 0;

    // The design's state handling; the defaults are the ordinary handling of every
    // control (capture, OnMouseDown, a click armed / capture released, OnClick, OnMouseUp).
    virtual void PointerEntered();
    virtual void PointerLeft();
    virtual void LeftPressed(Qt::KeyboardModifiers modifiers, QPoint pos);
    virtual void LeftReleased(Qt::KeyboardModifiers modifiers, QPoint pos);
    void OrdinaryPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OrdinaryRelease(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

    // Takes the placement of a normal picture or strip from its info text (no-op for "").
    // Throws ConversionError.
    void PlaceFromInfo(const std::string& info);

    // With Autosize, gives the control picture's size.
    void ApplyAutosize(const QImage& picture);
    // Applies Autosize to picture and, with Stretch, resamples it to the control's size
    // (Mitchell, radius 2). Throws platform::ResampleError when stretching an empty picture.
    void PrepareDrawing(const QImage& picture);
    // As PrepareDrawing, but a resampler failure leaves a blank picture of the size.
    void PrepareDrawingQuietly(const QImage& picture) noexcept;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    QPointer<TRecFile> recFile_;

private:
    bool autosize_ = false;
    bool stretch_ = false;
    bool showHint_ = false;
    bool designMode_ = false;
    QString hint_;
    QImage stretched_;       // the last resampled picture, keyed by its source and size
    qint64 stretchedKey_ = 0;
    bool hovered_ = false;   // the pointer is over the control (as the design tracks it)
    bool captured_ = false;  // left button held since a press on the control
    bool clickArmed_ = false;
};

} // namespace skin
