// The page: the functions the plug-in calls, the controls built from the
// parameter description, the visualizers, samples, projects and the view
// state kept by the plug-in.
'use strict';
(function () {
  const use = orrinvalePage.use;
  const base64 = use('base64');
  const messages = use('messages');
  const params = use('params');
  const viewState = use('viewState');
  const feeds = use('feeds');
  const controls = use('controls');
  const faultLog = use('faultLog');
  const tags = messages.tags;

  // Files above this size are refused here: their text form would not
  // pass through the page's message channel.
  const maxSampleBytes = 256 * 1024 * 1024;
  const storeStateDelayMs = 300;
  const statusClearMs = 4000;
  const maxVersionLength = 32;

  const $ = (id) => document.getElementById(id);
  const ui = {
    deck: $('deck'), visuals: $('visuals'), tabs: $('visual-tabs'), panels: $('visual-panels'),
    sampleName: $('sample-name'), sampleStatus: $('sample-status'), version: $('version'),
    dropHint: $('drop-hint'), toggleVisuals: $('toggle-visuals'), toggleDeck: $('toggle-deck'),
  };

  // Outside the plug-in (the page opened by itself) there is no one to
  // send to.
  function send(message) {
    if (typeof PluginSendMsg === 'function') PluginSendMsg(message);
  }

  const store = use('paramStore').createParamStore(send);
  const spectrum = feeds.createSpectrum();
  const scope = feeds.createScope();
  const grains = feeds.createGrains();
  const received = {spectrumPackets: 0, scopeWindows: 0, grainReports: 0};

  let settings = {};
  let settingsStale = true;
  const controlsById = new Map();
  store.subscribe((id, position) => {
    settingsStale = true;
    const control = controlsById.get(id);
    if (control) control.show(position);
  });

  // --- View state ---

  let view = {...viewState.defaults};
  let storeTimer = 0;

  function showView() {
    ui.visuals.hidden = !view.visualsOpen;
    ui.toggleVisuals.setAttribute('aria-pressed', String(view.visualsOpen));
    ui.deck.hidden = view.deckHidden;
    ui.toggleDeck.setAttribute('aria-pressed', String(!view.deckHidden));
    for (const tab of ui.tabs.querySelectorAll('[role="tab"]')) {
      const selected = tab.dataset.group === view.tab;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
    }
    for (const panel of ui.panels.children) panel.hidden = panel.dataset.group !== view.tab;
    ui.sampleName.textContent = view.sampleName || 'none loaded';
    ui.sampleName.title = view.sampleName;
  }

  // Changes made on the page go to the plug-in, which keeps them with its
  // state; a state that came from the plug-in is only shown.
  function changeView(changes) {
    view = {...view, ...changes};
    showView();
    clearTimeout(storeTimer);
    storeTimer = setTimeout(() => send(messages.textMessage(tags.storePageState, viewState.serialize(view))),
        storeStateDelayMs);
  }

  function restoreView(text) {
    const restored = viewState.parse(text, view);
    if (!restored) return;
    view = restored;
    showView();
  }

  // --- Controls ---

  function groupSection(group, className) {
    const section = document.createElement('div');
    section.className = 'group ' + className + ' group-' + group.key;
    const title = document.createElement('h2');
    title.className = 'group-title';
    title.textContent = group.title;
    section.append(title);
    return section;
  }

  function buildControls(list) {
    controlsById.clear();
    ui.deck.replaceChildren();
    ui.tabs.replaceChildren();
    ui.panels.replaceChildren();
    for (const {group, params: members} of params.layout(list)) {
      const section = groupSection(group, group.visual ? 'visual-group' : 'sound-group');
      const body = document.createElement('div');
      body.className = 'group-body';
      const rows = {knob: 'knobs', choice: 'choices', switch: 'switches', slider: 'sliders'};
      const containers = {};
      for (const param of members) {
        const kind = params.controlKind(param);
        if (!containers[kind]) {
          containers[kind] = document.createElement('div');
          containers[kind].className = rows[kind];
          body.append(containers[kind]);
        }
        const control = controls.build(param, store);
        controlsById.set(param.id, control);
        containers[kind].append(control.root);
      }
      section.append(body);
      if (!group.visual) {
        ui.deck.append(section);
        continue;
      }
      section.id = 'visual-panel-' + group.key;
      section.dataset.group = group.key;
      section.setAttribute('role', 'tabpanel');
      section.setAttribute('aria-labelledby', 'visual-tab-' + group.key);
      ui.panels.append(section);
      const tab = document.createElement('button');
      tab.type = 'button';
      tab.id = 'visual-tab-' + group.key;
      tab.className = 'tab';
      tab.dataset.group = group.key;
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-controls', section.id);
      tab.textContent = group.title;
      tab.addEventListener('click', () => changeView({tab: group.key}));
      ui.tabs.append(tab);
    }
    settingsStale = true;
    showView();
  }

  ui.tabs.addEventListener('keydown', (event) => {
    const tabs = [...ui.tabs.querySelectorAll('[role="tab"]')];
    const at = tabs.findIndex((tab) => tab.dataset.group === view.tab);
    const move = {ArrowRight: 1, ArrowLeft: -1}[event.key];
    if (!move || at < 0) return;
    event.preventDefault();
    const next = tabs[(at + move + tabs.length) % tabs.length];
    changeView({tab: next.dataset.group});
    next.focus();
  });

  function currentSettings() {
    if (settingsStale) {
      settings = feeds.settingsOf(store.params(), store.value);
      settingsStale = false;
    }
    return settings;
  }

  // --- Samples ---

  let pendingSample = null;
  let statusTimer = 0;

  function showStatus(text, kind) {
    clearTimeout(statusTimer);
    ui.sampleStatus.textContent = text;
    ui.sampleStatus.className = 'sample-status' + (kind ? ' ' + kind : '');
    if (kind === 'done') statusTimer = setTimeout(() => showStatus(''), statusClearMs);
  }

  function loadFile(file) {
    if (file.size === 0) {
      showStatus(file.name + ' is empty', 'error');
      return;
    }
    if (file.size > maxSampleBytes) {
      showStatus(file.name + ' is too large (256 MB at most)', 'error');
      return;
    }
    showStatus('Loading ' + file.name + '…', 'busy');
    const reader = new FileReader();
    reader.onload = () => faultLog.guard('sample file', () => {
      const data = base64.fromDataUrl(reader.result);
      if (data === null) {
        showStatus(file.name + ' could not be read', 'error');
        return;
      }
      pendingSample = file.name;
      send(messages.appMessage(tags.sampleData, data));
    });
    reader.onerror = () => showStatus(file.name + ' could not be read', 'error');
    reader.readAsDataURL(file);
  }

  function sampleLoaded(loaded) {
    if (loaded) {
      // A sample from the page has no name on the plug-in's side; one
      // from a file is named by the next message.
      if (pendingSample) changeView({sampleName: pendingSample});
      showStatus('Loaded', 'done');
    } else {
      showStatus(pendingSample ? 'Could not load ' + pendingSample : 'The sample could not be loaded', 'error');
    }
    pendingSample = null;
  }

  function hasFiles(event) {
    return event.dataTransfer && [...event.dataTransfer.types].includes('Files');
  }

  document.addEventListener('dragover', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    ui.dropHint.hidden = false;
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) ui.dropHint.hidden = true;
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    ui.dropHint.hidden = true;
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) loadFile(file);
  });

  // --- Commands ---

  $('load-sample').addEventListener('click', () => send(messages.appMessage(tags.openSampleDialog)));
  $('open-project').addEventListener('click', () => send(messages.appMessage(tags.openProjectDialog)));
  $('save-project').addEventListener('click', () => send(messages.appMessage(tags.saveProjectDialog)));
  $('maker').addEventListener('click', () => send(messages.appMessage(tags.openProductPage)));
  ui.toggleVisuals.addEventListener('click', () => changeView({visualsOpen: !view.visualsOpen}));
  ui.toggleDeck.addEventListener('click', () => changeView({deckHidden: !view.deckHidden}));

  // The space key belongs to the host (play and stop): the plug-in hands it
  // on, and the page must not also press a button or scroll with it.
  for (const type of ['keydown', 'keyup']) {
    document.addEventListener(type, (event) => {
      if (event.key === ' ' && !event.target.isContentEditable) event.preventDefault();
    }, true);
  }

  // --- The plug-in's calls ---

  function appMessage(msgTag, dataSize, data) {
    const message = messages.decodeAppMessage(msgTag, dataSize, data);
    if (!message) return;
    switch (message.kind) {
      case 'description': {
        const list = params.readDescription(message.description);
        if (list) {
          store.describe(list);
          buildControls(list);
        }
        break;
      }
      case 'sampleLoaded':
        sampleLoaded(message.loaded);
        break;
      case 'sampleName':
        changeView({sampleName: message.name});
        break;
      case 'restorePageState':
        restoreView(message.text);
        break;
      case 'grains':
        ++received.grainReports;
        grains.receive(message.count, message.pan);
        break;
      case 'scope':
        ++received.scopeWindows;
        scope.receive(message.left, message.right);
        break;
    }
  }

  function controlMessage(ctrlTag, msgTag, dataSize, data) {
    const packet = messages.decodeControlMessage(ctrlTag, msgTag, dataSize, data);
    if (!packet) return;
    ++received.spectrumPackets;
    spectrum.receive(packet.magnitudes);
  }

  use('pluginCalls').connect({
    SPVFD: (paramIdx, value) => store.fromPlugin(paramIdx, value),
    SAMFD: appMessage,
    SCMFD: controlMessage,
    // No control of this page has a control tag of its own, and MIDI does
    // not play the instrument: both are accepted and left alone.
    SCVFD: () => {},
    SMMFD: () => {},
    SetVersionLabel(text) {
      if (typeof text === 'string' && text.length <= maxVersionLength) ui.version.textContent = 'v' + text;
    },
  });

  // --- Drawing ---

  const renderer = use('renderer').create({
    canvas: $('scene'),
    ground: [use('visualNebula').create(), use('visualFlow').create()],
    centre: [use('visualScope').create(), use('visualSpiral').create()],
    feeds: {spectrum, scope, grains},
    settings: currentSettings,
  });
  // A hidden page is sent no feeds; it says so at the start too, as the
  // plug-in may still hold what an earlier page said.
  function tellVisibility() {
    send(messages.appMessage(tags.pageVisibility, base64.encode(new Uint8Array([document.hidden ? 0 : 1]))));
  }
  document.addEventListener('visibilitychange', tellVisibility);
  tellVisibility();
  // For the developer tools and the tests: what was drawn and received.
  window.PageStats = () => ({...renderer.stats(), ...received, level: spectrum.bands.all});

  if (ui.deck.childElementCount === 0) {
    const waiting = document.createElement('p');
    waiting.className = 'deck-waiting';
    waiting.textContent = 'Waiting for the instrument…';
    ui.deck.append(waiting);
  }
  showView();
  renderer.start();
})();
