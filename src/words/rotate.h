// Rotation of the X-Y and I-J coordinates of an NC line about the origin.
#pragma once

#include <QString>

namespace tw {

// [line] with the points (X, Y) and (I, J) turned about (0, 0) by [angle] degrees,
// counterclockwise for a positive angle. Values are read as GetValue_S reads them and
// written back as ReplaceValue_S writes them; a missing X or Y is appended in the
// short form, a missing I or J is not added. The first comment is set aside and put
// back at the end. Unchanged: an empty line, a line with a second comment, a line
// without X, Y, I and J.
QString Rotate_S(double angle, const QString& line);

// Turns the point ([x], [y]) about ([cx], [cy]) by [angle] degrees through its polar
// angle. A point farther than 200000 from the centre along either axis gets the
// distance 0 and so lands on the centre.
void RotatePoint(double& x, double& y, double cx, double cy, double angle);

} // namespace tw
