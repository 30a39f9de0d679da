# Writes DIRECTORY/SHA256SUMS for every helper build in DIRECTORY, in the format of `sha256sum`
# ("<hex>  <name>", one line each, sorted by name). Run with cmake -P.
file(GLOB builds RELATIVE ${DIRECTORY} ${DIRECTORY}/tidewell-tunnel-*)
list(SORT builds)
set(sums "")
foreach(build ${builds})
  file(SHA256 ${DIRECTORY}/${build} sum)
  string(APPEND sums "${sum}  ${build}\n")
endforeach()
file(WRITE ${DIRECTORY}/SHA256SUMS.tmp "${sums}")
file(RENAME ${DIRECTORY}/SHA256SUMS.tmp ${DIRECTORY}/SHA256SUMS)
