# VST3 SDK 3.7.10, built from the sources tools/bootstrap unpacks.
#   vst3sdk           the plug-in side; link it into a module together with
#                     ${VST3SDK_LINUXMAIN} (ModuleEntry/ModuleExit, one per module)
#   vst3sdk_hosting   the host side the tools need
#   vst3_validator, vst3_moduleinfotool   executables in ${VST3SDK_TOOLS_DIR}
# Both libraries share vst3sdk_common (pluginterfaces, base, the IIDs), so a
# program that links both gets each object once.

set(VST3SDK_ROOT "${ORRINVALE_DEPS_DIR}/vst3sdk")
set(VST3SDK_LINUXMAIN "${VST3SDK_ROOT}/public.sdk/source/main/linuxmain.cpp")
set(VST3SDK_TOOLS_DIR "${CMAKE_BINARY_DIR}/tools")

set(_sdk "${VST3SDK_ROOT}")
set(_pub "${VST3SDK_ROOT}/public.sdk/source")

# The SDK is third-party code: its own standard, no project warnings, hidden
# symbols so a module exports only its entry points.
function(_vst3sdk_target target)
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 17
    CXX_EXTENSIONS OFF
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -Wno-multichar)
endfunction()

add_library(vst3sdk_common STATIC
  ${_sdk}/pluginterfaces/base/conststringtable.cpp
  ${_sdk}/pluginterfaces/base/coreiids.cpp
  ${_sdk}/pluginterfaces/base/funknown.cpp
  ${_sdk}/pluginterfaces/base/ustring.cpp
  ${_sdk}/base/source/baseiids.cpp
  ${_sdk}/base/source/fbuffer.cpp
  ${_sdk}/base/source/fdebug.cpp
  ${_sdk}/base/source/fdynlib.cpp
  ${_sdk}/base/source/fobject.cpp
  ${_sdk}/base/source/fstreamer.cpp
  ${_sdk}/base/source/fstring.cpp
  ${_sdk}/base/source/timer.cpp
  ${_sdk}/base/source/updatehandler.cpp
  ${_sdk}/base/thread/source/fcondition.cpp
  ${_sdk}/base/thread/source/flock.cpp
  ${_pub}/common/commoniids.cpp
  ${_pub}/vst/vstinitiids.cpp)
_vst3sdk_target(vst3sdk_common)
target_include_directories(vst3sdk_common SYSTEM PUBLIC "${VST3SDK_ROOT}")
# fdebug.h refuses to compile unless one of the two is set, in our code too.
target_compile_definitions(vst3sdk_common PUBLIC $<IF:$<CONFIG:Debug>,DEVELOPMENT=1,RELEASE=1>)
target_link_libraries(vst3sdk_common PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# vstsinglecomponenteffect.cpp includes vsteditcontroller.cpp itself; building
# the latter too would define its symbols twice.
add_library(vst3sdk STATIC
  ${_pub}/common/pluginview.cpp
  ${_pub}/main/pluginfactory.cpp
  ${_pub}/main/moduleinit.cpp
  ${_pub}/vst/vstbus.cpp
  ${_pub}/vst/vstcomponentbase.cpp
  ${_pub}/vst/vstparameters.cpp
  ${_pub}/vst/vstsinglecomponenteffect.cpp)
_vst3sdk_target(vst3sdk)
target_link_libraries(vst3sdk PUBLIC vst3sdk_common)

add_library(vst3sdk_hosting STATIC
  ${_pub}/vst/hosting/connectionproxy.cpp
  ${_pub}/vst/hosting/eventlist.cpp
  ${_pub}/vst/hosting/hostclasses.cpp
  ${_pub}/vst/hosting/module.cpp
  ${_pub}/vst/hosting/module_linux.cpp
  ${_pub}/vst/hosting/parameterchanges.cpp
  ${_pub}/vst/hosting/pluginterfacesupport.cpp
  ${_pub}/vst/hosting/plugprovider.cpp
  ${_pub}/vst/hosting/processdata.cpp
  ${_pub}/vst/utility/stringconvert.cpp
  ${_pub}/vst/moduleinfo/moduleinfoparser.cpp
  ${_pub}/vst/vstpresetfile.cpp
  ${_pub}/common/memorystream.cpp
  ${_pub}/common/readfile.cpp
  ${_pub}/common/threadchecker_linux.cpp)
_vst3sdk_target(vst3sdk_hosting)
target_link_libraries(vst3sdk_hosting PUBLIC vst3sdk_common)

# The validator's Linux source list, as in the SDK's own
# samples/vst-hosting/validator/CMakeLists.txt.
set(_testsuite "${_pub}/vst/testsuite")
add_executable(vst3_validator
  ${_sdk}/public.sdk/samples/vst-hosting/validator/source/main.cpp
  ${_sdk}/public.sdk/samples/vst-hosting/validator/source/usediids.cpp
  ${_sdk}/public.sdk/samples/vst-hosting/validator/source/validator.cpp
  ${_pub}/main/moduleinit.cpp
  ${_pub}/vst/utility/testing.cpp
  ${_pub}/vst/hosting/test/connectionproxytest.cpp
  ${_pub}/vst/hosting/test/eventlisttest.cpp
  ${_pub}/vst/hosting/test/hostclassestest.cpp
  ${_pub}/vst/hosting/test/parameterchangestest.cpp
  ${_pub}/vst/hosting/test/pluginterfacesupporttest.cpp
  ${_pub}/vst/hosting/test/processdatatest.cpp
  ${_testsuite}/testbase.cpp
  ${_testsuite}/vsttestsuite.cpp
  ${_testsuite}/bus/busactivation.cpp
  ${_testsuite}/bus/busconsistency.cpp
  ${_testsuite}/bus/businvalidindex.cpp
  ${_testsuite}/bus/checkaudiobusarrangement.cpp
  ${_testsuite}/bus/scanbusses.cpp
  ${_testsuite}/bus/sidechainarrangement.cpp
  ${_testsuite}/general/editorclasses.cpp
  ${_testsuite}/general/midilearn.cpp
  ${_testsuite}/general/midimapping.cpp
  ${_testsuite}/general/plugcompat.cpp
  ${_testsuite}/general/scanparameters.cpp
  ${_testsuite}/general/suspendresume.cpp
  ${_testsuite}/general/terminit.cpp
  ${_testsuite}/noteexpression/keyswitch.cpp
  ${_testsuite}/noteexpression/noteexpression.cpp
  ${_testsuite}/processing/automation.cpp
  ${_testsuite}/processing/process.cpp
  ${_testsuite}/processing/processcontextrequirements.cpp
  ${_testsuite}/processing/processformat.cpp
  ${_testsuite}/processing/processinputoverwriting.cpp
  ${_testsuite}/processing/processtail.cpp
  ${_testsuite}/processing/processthreaded.cpp
  ${_testsuite}/processing/silenceflags.cpp
  ${_testsuite}/processing/silenceprocessing.cpp
  ${_testsuite}/processing/speakerarrangement.cpp
  ${_testsuite}/processing/variableblocksize.cpp
  ${_testsuite}/state/bypasspersistence.cpp
  ${_testsuite}/state/invalidstatetransition.cpp
  ${_testsuite}/state/repeatidenticalstatetransition.cpp
  ${_testsuite}/state/validstatetransition.cpp
  ${_testsuite}/unit/checkunitstructure.cpp
  ${_testsuite}/unit/scanprograms.cpp
  ${_testsuite}/unit/scanunits.cpp)
_vst3sdk_target(vst3_validator)
target_link_libraries(vst3_validator PRIVATE vst3sdk_hosting)

add_executable(vst3_moduleinfotool
  ${_sdk}/public.sdk/samples/vst-utilities/moduleinfotool/source/main.cpp
  ${_pub}/vst/moduleinfo/moduleinfocreator.cpp)
_vst3sdk_target(vst3_moduleinfotool)
target_link_libraries(vst3_moduleinfotool PRIVATE vst3sdk_hosting)

set_target_properties(vst3_validator vst3_moduleinfotool PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${VST3SDK_TOOLS_DIR}")

unset(_sdk)
unset(_pub)
unset(_testsuite)
