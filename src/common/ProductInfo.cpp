#include "common/ProductInfo.h"
