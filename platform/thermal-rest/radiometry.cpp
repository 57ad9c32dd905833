// Radiometric correction on a broadband (T^4) model of the radiance that
// reaches the sensor:
//
//   W_sensor = t_o * (t_a * (e * W_obj + (1 - e) * W_refl) + (1 - t_a) * W_amb)
//              + (1 - t_o) * W_optics
//
// solved for W_obj per table entry. t_a, the atmosphere's transmission,
// falls with distance and more so with humidity. Good enough to make the
// settings matter in the same direction a real camera does; the real
// library's spectral model is the camera maker's.

#include "radiometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBaseExtinctionPerMetre = 0.0006;
constexpr double kHumidExtinctionPerMetre = 0.0012;
constexpr double kPercent = 100.0;
constexpr int kTableSize = 65536;

double radiance(double kelvin)
{
    const double squared = kelvin * kelvin;
    return squared * squared;
}

double kelvinOf(double radiance)
{
    return radiance > 0.0 ? std::sqrt(std::sqrt(radiance)) : 0.0;
}

double atmosphereTransmission(double distance, double humidity)
{
    if (distance <= 0.0)
        return 1.0;
    const double rh = humidity > 1.0 ? humidity / kPercent : std::max(0.0, humidity);
    return std::exp(-distance * (kBaseExtinctionPerMetre + kHumidExtinctionPerMetre * rh));
}

}  // namespace

extern "C" int CalculateFromFactoryLUT(float emissivity, float reflected_k, float ambient_k, float distance,
                                       float humidity, float optics_transmission, float optics_k, float *table,
                                       int first, int last)
{
    if (!table || first < 0 || last < first || last >= kTableSize || !(emissivity > 0.0f)
        || emissivity > 1.0f || !(optics_transmission > 0.0f) || optics_transmission > 1.0f
        || !std::isfinite(reflected_k) || !std::isfinite(ambient_k) || !std::isfinite(optics_k)
        || !std::isfinite(distance) || !std::isfinite(humidity))
        return RADIOMETRY_BAD_ARGUMENT;

    const double e = emissivity;
    const double to = optics_transmission;
    const double ta = atmosphereTransmission(distance, humidity);
    const double reflected = radiance(reflected_k);
    const double ambient = radiance(ambient_k);
    const double optics = radiance(optics_k);
    for (int i = first; i <= last; ++i) {
        const double sensor = radiance(table[i]);
        const double atScene = ((sensor - (1.0 - to) * optics) / to - (1.0 - ta) * ambient) / ta;
        const double object = (atScene - (1.0 - e) * reflected) / e;
        table[i] = float(kelvinOf(object));
    }
    return RADIOMETRY_OK;
}
