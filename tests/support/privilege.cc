#include "support/privilege.h"

#include <unistd.h>

bool is_root() { return geteuid() == 0; }
