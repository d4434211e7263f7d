#pragma once
// TImageList: a list of equally sized icons drawn by number.
#include <QList>
#include <QPixmap>

class QPainter;

class TImageList {
public:
    int Count() const { return static_cast<int>(images_.size()); }
    void Add(const QPixmap& image) { images_.append(image); }
    const QPixmap& Image(int index) const { return images_.at(index); }
    // Draws icon index with its top-left corner at (x, y); nothing for a number outside
    // the list.
    void Draw(QPainter& painter, int x, int y, int index) const;

    // The five 16 x 16 tab icons, drawn by code: 0 red ball (loading), 1 yellow ball
    // (loaded), 2 green ball (document complete), 3 open padlock, 4 padlock (secure page).
    static TImageList TabIcons();

private:
    QList<QPixmap> images_;
};

// The colour at the centre of the ball icons 0, 1 and 2.
QColor TabBallColor(int index);
