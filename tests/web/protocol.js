// A page that speaks the plug-in's page protocol for tests: it defines the
// five functions the plug-in calls, records every call, and posts each kind
// of message the plug-in reads.
'use strict';

const received = [];

function record(name, args) {
  received.push([name].concat(Array.from(args)));
}

function SCVFD(ctrlTag, value) { record('SCVFD', arguments); }
function SCMFD(ctrlTag, msgTag, dataSize, data) { record('SCMFD', arguments); }
function SPVFD(paramIdx, value) { record('SPVFD', arguments); }
function SAMFD(msgTag, dataSize, data) { record('SAMFD', arguments); }
function SMMFD(status, data1, data2) { record('SMMFD', arguments); }

// What the page received so far, as JSON text.
function ReceivedCalls() {
  return JSON.stringify(received);
}

function PostEachKind() {
  PluginSendMsg({msg: 'SPVFUI', paramIdx: 0, value: 0.5});
  PluginSendMsg({msg: 'BPCFUI', paramIdx: 0});
  PluginSendMsg({msg: 'EPCFUI', paramIdx: 0});
  PluginSendMsg({msg: 'SAMFUI', msgTag: 1, ctrlTag: -1, data: 'QUJD'});
  PluginSendMsg({msg: 'SMMFUI', statusByte: 144, dataByte1: 60, dataByte2: 100});
  PluginSendMsg({msg: 'SKPFUI', keyCode: 65, utf8: 'a', S: false, C: false, A: false, isUp: false});
}

// Answers a script of the plug-in with a message, for round trips.
function Echo(n) {
  PluginSendMsg({msg: 'ECHO', n: n});
}

// Saves text as a file the way a page offers its data for download.
function StartDownload(fileName, text) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], {type: 'application/octet-stream'}));
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// Round trips page -> plug-in -> page: each ping posts a message the plug-in
// answers with Pong(n); the next ping follows the answer.
let pingsLeft = 0;

function Ping(n) {
  PluginSendMsg({msg: 'SAMFUI', msgTag: 99, ctrlTag: n});
}

function Pong(n) {
  if (--pingsLeft > 0) {
    Ping(n + 1);
  }
}

function StartRoundTrips(count) {
  pingsLeft = count;
  Ping(0);
}
