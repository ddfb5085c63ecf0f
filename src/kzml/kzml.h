#pragma once

#include "kzml/declarations.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlemitter.h"
#include "kzml/kzmlexception.h"
#include "kzml/kzmlnode.h"
#include "kzml/kzmlparser.h"
