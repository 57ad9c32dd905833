#pragma once

// Our own stand-in for the camera maker's radiometric correction. The
// factory table gives, per raw value, the temperature (kelvin) of a black
// body at the camera; the correction turns each entry into the temperature
// of the measured object, given its emissivity, the reflected and ambient
// temperatures (kelvin), the distance (metres) and the relative humidity
// (0..1, or percent when above 1), through optics of the given transmission
// and temperature (kelvin).
//
// With emissivity 1, distance 0 and transmission 1 the table is unchanged.

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RADIOMETRY_OK = 0,
    RADIOMETRY_BAD_ARGUMENT = -1,
};

// Corrects table[first .. last] in place.
int CalculateFromFactoryLUT(float emissivity, float reflected_k, float ambient_k, float distance,
                            float humidity, float optics_transmission, float optics_k, float *table,
                            int first, int last);

#ifdef __cplusplus
}
#endif
