#include "resstatisticsstore.h"

ResStatisticsStore *gpResStatisticsStore = nullptr;
