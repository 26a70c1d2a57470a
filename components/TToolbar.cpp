#include "TToolbar.h"
