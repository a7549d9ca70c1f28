#include "app/ProductInfo.h"
