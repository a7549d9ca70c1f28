#pragma once

#include <initializer_list>
#include <vector>

namespace nokto {

// A position as fractions of the film picture: x of its width, y of its height, origin top-left.
struct FilmPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FilmPoint&, const FilmPoint&) = default;
};

// One key of a keyframe track: where the point is at `time`.
struct FilmKey {
    double time = 0;
    double x = 0;
    double y = 0;
};

// In-out cubic easing of 0…1; below 0 or not a number gives 0, from 1 on gives 1.
double filmEase(double x);
// Into 0…1; not a number gives 0.
double clamp01(double x);
// An elastic grow-in: 0 at 0, 1 at 1, about 1.053 near 0.64.
double filmPop(double p);
// The eased point of a track at time t: the first point before the first key, the last after the last.
// The keys must not be empty.
FilmPoint filmTrack(const std::vector<FilmKey>& keys, double t);

// The timing words of the film scripts, read at one film time.
class FilmTime {
public:
    explicit FilmTime(double t) : m_t(t) {}
    double t() const { return m_t; }
    // 0 until second a, easing up to 1 at a + d.
    double ramp(double a, double d) const { return filmEase((m_t - a) / d); }
    // 1 while t < c.
    double before(double c) const { return m_t < c ? 1 : 0; }
    // 1 from second a on.
    double from(double a) const { return m_t >= a ? 1 : 0; }
    // A grace indicator running down from full over d seconds from a; 0 outside.
    double countdown(double a, double d) const;
    // Fast start, soft landing over d seconds from a.
    double outCubic(double a, double d) const;
    FilmPoint track(std::initializer_list<FilmKey> keys) const { return filmTrack(keys, m_t); }

private:
    double m_t;
};

} // namespace nokto
