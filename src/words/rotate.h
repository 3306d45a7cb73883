// Rotation of the X-Y and I-J coordinates of an NC line about the origin.
#pragma once

#include <QString>

namespace tw {

// [line] with the points (X, Y) and (I, J) turned about (0, 0) by [angle] degrees,
// counterclockwise for a positive angle. Values are read as GetValue_S reads them and
// written back as ReplaceValue_S writes them; a missing X or Y is appended in the
// short form, a missing I or J is not added. The first comment is set aside and put
// back at the end. Unchanged: an empty line, a line with a second comment, a line
// without X, Y, I and J. A value is read as GetValue_S reads it except that a leading
// "+" is its sign; a line where X, Y, I or J has no number after it (a parameter, a
// bracketed expression, nothing) is unchanged too.
QString Rotate_S(double angle, const QString& line);

// What Rotate_S found on a line, for the warnings about it.
struct RotateFacts {
    // Which of the four words the line holds (found as rotation finds them). Only
    // set when the line has at least one of them and at most one comment.
    bool hasX = false, hasY = false, hasI = false, hasJ = false;
    // The letter of the first word whose value could not be read, or 0.
    char16_t unreadable = 0;
    // The line was rebuilt with the turned values.
    bool rotated = false;
};

// Rotate_S, noting in [facts] (when given) what it found.
QString Rotate_S(double angle, const QString& line, RotateFacts* facts);

// Turns the point ([x], [y]) about ([cx], [cy]) by [angle] degrees through its polar
// angle. A point farther than 200000 from the centre along either axis gets the
// distance 0 and so lands on the centre.
void RotatePoint(double& x, double& y, double cx, double cy, double angle);

} // namespace tw
