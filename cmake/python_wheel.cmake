# The Python package as a wheel that carries both shared libraries:
#
#   cmake --build BUILD --target python_wheel   ->  BUILD/python-dist/quarn-<version>-py3-none-<platform>.whl
#
# Built with Debian's Python build tools (python3-build, python3-setuptools,
# python3-wheel) without an isolated environment, so nothing is downloaded;
# python/setup.py copies the libraries this build made into the package.
# Not offered in cross builds, whose libraries do not suit this platform.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

# Debian's interpreter first: another python3 earlier on PATH may lack the
# build tools (scripts/install-deps.sh installs them for /usr/bin/python3).
if(NOT QUARN_WHEEL_PYTHON)
  foreach(candidate /usr/bin/python3 python3)
    find_program(QUARN_WHEEL_PYTHON_CANDIDATE NAMES ${candidate} NO_CACHE)
    if(QUARN_WHEEL_PYTHON_CANDIDATE)
      execute_process(COMMAND ${QUARN_WHEEL_PYTHON_CANDIDATE} -c "import build, setuptools, wheel"
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(QUARN_WHEEL_PYTHON ${QUARN_WHEEL_PYTHON_CANDIDATE} CACHE FILEPATH
            "Python 3 with the build, setuptools and wheel modules, for the python_wheel target")
        break()
      endif()
    endif()
    unset(QUARN_WHEEL_PYTHON_CANDIDATE)
  endforeach()
endif()

set(QUARN_WHEEL_DIR ${PROJECT_BINARY_DIR}/python-dist)
if(QUARN_WHEEL_PYTHON)
  add_custom_target(python_wheel
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUARN_WHEEL_DIR}
    COMMAND ${CMAKE_COMMAND} -E env
            "QUARN_WHEEL_LIBRARIES=$<TARGET_FILE:quarn_engine_neon>:$<TARGET_FILE:quarn_analysis>"
            PYTHONDONTWRITEBYTECODE=1
            ${QUARN_WHEEL_PYTHON} -m build --wheel --no-isolation --outdir ${QUARN_WHEEL_DIR}
            ${PROJECT_SOURCE_DIR}/python
    COMMENT "Building the quarn wheel in ${QUARN_WHEEL_DIR}"
    VERBATIM)
else()
  add_custom_target(python_wheel
    COMMAND ${CMAKE_COMMAND} -E echo "no python3 with the build, setuptools and wheel modules: run "
            "scripts/install-deps.sh (Debian python3-build python3-setuptools python3-wheel)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
add_dependencies(python_wheel quarn_engine_neon quarn_analysis)
