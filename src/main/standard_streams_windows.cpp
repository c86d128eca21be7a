#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

#include "main/standard_streams.h"

namespace zelvan {

void set_up_standard_streams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

void fill_standard_descriptors() {}

}  // namespace zelvan
