#include "store/random_pick.h"

#include "store/data_file.h"
#include "store/random_source.h"

namespace murmlix {

Single pick_rumor_number(Single count, Single seed) {
  Single r = first_random_value(seed);
  // The product of two floats is exact in double precision.
  return static_cast<Single>(floor_whole(static_cast<double>(r) * count) + 1.0);
}

std::string random_pick(Env& env) {
  DataFile data(env, FileMode::kReadDenyWrite);
  Single count = read_count(data);
  Single k = pick_rumor_number(count, env.seconds_since_midnight());
  return data.read(k + Single{1});
}

}  // namespace murmlix
