// Ui: the whole interface, one object built by main after Core and destroyed
// before it. Each frame main calls draw() on the interface thread with
// Core::mutex held; draw() chooses what is shown (the opening, the first-run
// wizard or the full interface), does the per-frame work and lays out the
// panes. Ui reads and changes Core and its live Config directly, and only
// ever on the interface thread with Core::mutex held.
//
// The member functions live in one file per window or panel:
//   ui.cpp          init, draw, the pane layout, openFile, saveConfig
//   top_bar.cpp     drawTopBar with the File and View menus
//   left_panel.cpp  drawLeftPanel: the stations, the selected station, the map settings
//   chat.cpp        drawChat, openChat, drawDeleteChatPopup
//   bottom_panel.cpp  drawBottomPanel: packet log, engine console, statistics
//   layers.cpp      layer loading and the layer panel
//   mode_radio_tab.cpp  settings tab "Mode & Radio", audioDeviceCombo
//   cat_tab.cpp     settings tab "Radio CAT" with the radio model list
//   radio_tab.cpp   the bottom pane's radio tab, setRigMode
//   audio_pump.cpp  pumpAudio: the capture behind the spectrum, the demo signal
//   spectrum_view.cpp  the spectrum, waterfall and level: tab and strip
//   sounds.cpp      the 8-bit jingles, playEventSound; sound_panel.cpp drawSoundPanel
//   opening.cpp     the opening screen
//   settings_window.cpp   the settings window, applySettings, the digipeater,
//                         APRS-IS, servers and avatar tabs
//   settings_station.cpp  the station tab
//   settings_look.cpp     the look tab, the language combo, the map lighting,
//                         the language, theme and opening choices
//   wizard.cpp      the first-run wizard
//   demo.cpp        demo mode: the simulated stations and their packets
//   about.cpp       the About window with the notices text
//   offline_download.cpp  the offline area download window
//   dted_opening.cpp      opening DTED data on a background task
#pragma once

#include <imgui.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/config.h"
#include "engine/core.h"
#include "geo/dted.h"
#include "map/map_view.h"
#include "radio/audio_devices.h"
#include "radio/rig.h"
#include "radio/spectrum.h"
#include "ui/wrapped_rows.h"

struct SoundPlayer;
struct Tiles;

// The panes of the main screen for one frame, in screen pixels.
struct PaneLayout {
  struct Pane {
    ImVec2 pos, size;
  };
  Pane left;    // station list and details
  Pane map;     // the map canvas
  Pane strip;   // the spectrum strip under the map; height 0 when not shown
  Pane bottom;  // the bottom panel under the map
};

// The panes and the top bar neither move nor resize with the mouse; they
// follow the window and the font size every frame.
inline constexpr ImGuiWindowFlags kPaneFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus;

// What the pane sizes depend on besides the viewport and the font size.
struct PaneInputs {
  float topBarHeight = 24;        // the top bar's height, measured in the previous frame
  bool spectrumTabShown = false;  // the bottom pane shows its spectrum tab
  bool profileShown = false;      // the bottom pane shows an elevation profile between two points
  bool stripWanted = false;       // the spectrum strip has something to show
};

// The panes fill the viewport below the top bar: the left pane at most 21
// font sizes wide, the bottom pane at most 13 (more for the spectrum and the
// profile), the strip between the map and the bottom pane; at least 50
// pixels of height whatever the viewport.
PaneLayout layoutPanes(ImVec2 viewportPos, ImVec2 viewportSize, float fontSize, const PaneInputs& inputs);

// Terrain data (DTED cells, or a ZIP archive of them) by the file name's
// last four characters; a folder is opened as a DTED tree (isFolder), every
// other file as a vector layer.
bool isTerrainFile(const std::string& path);
// A folder, or a link to one.
bool isFolder(const std::string& path);

// One vector-layer load under way (Ui::pendingLoads). Destroying it while
// its task still runs waits for the task, which ends soon once cancel is set.
struct PendingLoad {
  std::string path;  // the file being loaded
  bool fit = false;  // a file the user opened: fit the map to it and keep it in the settings
  // Shared with the task, which tests it as it reads; null for a load
  // that cannot be cancelled.
  std::shared_ptr<std::atomic<bool>> cancel;
  std::future<std::shared_ptr<geo::Layer>> result;
};

// What the waterfall picture was coloured with: the live specFloor and
// specRange and the theme, compared one by one.
struct WaterfallKey {
  float floor = 0;
  float range = 0;
  int theme = -1;
  bool operator==(const WaterfallKey&) const = default;
};

// The radio tabs' frequency fields take MHz: a value above this was surely
// typed in another unit.
inline constexpr double kMaxTypedMhz = 1300;

// The text a device list shows for a device: its description and its ALSA
// name, or the name alone when ALSA gives no description.
std::string audioDeviceLabel(const AudioDevice& device);

// The interface languages, by the index setLanguage and languageName take.
inline constexpr int kLanguageCount = 3;

// Ui::bottomTab of the bottom pane's elevation profile.
inline constexpr int kElevationTab = 5;

struct Ui {
  Ui(Core& core, Tiles& tiles);
  // Cancels the layer loads under way, releases the waterfall texture (GL
  // context still current), closes the sound voice and the capture, and
  // waits for a radio model list still being read.
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // One-time set-up after construction (GL exists): the square style, the
  // theme, the map's symbol sheets, the settings copy.
  void init();
  // One frame; Core::mutex held.
  void draw();
  // Opens a dropped or chosen file or folder; Core::mutex held.
  void openFile(const std::string& path);
  // Writes the live settings to the configuration folder's config.json; a
  // failure is logged as an error line of the event log. The one immediate
  // save of the interface.
  bool saveConfig();

  // One-frame flags for the frame loop
  bool wantOpenFile = false;  // the open dialog is wanted after this frame
  bool wantQuit = false;      // the loop ends after this frame

  Core* core;    // the engine, set at construction
  Tiles* tiles;  // the tile service, set at construction

  // The map canvas with its layers, selection and one-frame flags
  MapView map;

  // The settings copy the settings window and the wizard edit
  Config settings;

  // Windows
  bool settingsOpen = false;
  bool chatOpen = false;
  bool aboutOpen = false;
  bool downloadOpen = false;

  // Settings window and first-run wizard
  int settingsTab = 0;         // selected tab of the settings window
  bool positionTyped = false;  // lat or lon typed into the copy since the window opened
  int wizardStep = 0;          // step of the first-run wizard, 0..2
  int fontSizeEdit = 0;        // the font size slider's value while it is dragged; 0 before the first look

  // Demo mode
  bool demo = false;
  double nextDemoTime = 0;  // nowSeconds of the next demo packet; 0 at once
  int demoStep = 0;         // demo packets sent since demo mode went on

  // Chat window
  std::string chatPeer;          // the conversation shown; empty: none
  std::string chatError;         // why the last send failed; empty after a success
  char messageInput[68] = {};    // the message being typed: at most 67 bytes
  char newPeerInput[10] = {};    // a new conversation's callsign: at most 9 characters
  double dialogStart = 0;        // ImGui time at which the dialog box's text started typing
  std::string dialogKey;         // the conversation and message count the typing started for
  bool openDeletePopup = false;  // one-frame flag: the delete popup opens
  std::string deletePeer;        // the conversation the popup deletes; empty: all

  // Offline download window
  int offlineZoomMin = 10;
  int offlineZoomMax = 14;
  bool offlineTerms = false;  // the user confirmed the map provider's terms allow it
  std::string offlineError;   // why the last download was refused

  // File opening
  std::string status;  // the last file-open error, shown in the left pane
  // DTED data being indexed on a background task, and the path asked for
  // while it ran (opened after it; empty: none).
  struct DtedOpening {
    std::string path;         // as dropped or chosen
    std::string terrainPath;  // the dtedPath it becomes: the ZIP archive, or the DTED root
    std::future<std::shared_ptr<dted::Source>> source;  // null when no cell was found
    bool saved = false;  // the dtedPath of the settings at start: only the map takes it
  };
  std::optional<DtedOpening> dtedOpening;
  std::string nextDtedPath;

  // Vector layers (layers.cpp)
  std::vector<PendingLoad> pendingLoads;  // loads under way, in the order started
  bool layerColorsChanged = false;        // a layer colour was edited; saved once the mouse button is up
  // Loads a Shapefile or GeoJSON file on a thread of its own.
  void startLoading(const std::string& path, bool fit);
  // Every frame: hands finished loads to the map, in the order started.
  void pollLoads();
  // The left pane's layer section: the add button, the loads under way, one
  // row per layer (colour, visibility, zoom, remove) and the last error.
  void drawLayerPanel();

  // Tabs and layout
  int leftTab = 0;          // tab of the left pane: 0 stations, 1 detail, 2 map
  int bottomTab = 0;        // tab of the bottom pane
  float topBarHeight = 24;  // pixels, measured by the top bar in the previous frame

  // Opening and bottom-pane switches
  bool openingActive = true;      // the opening is being shown
  bool openSpectrumTab = false;   // one-frame flag: the bottom pane switches to its spectrum tab
  bool spectrumTabShown = false;  // the bottom pane shows the spectrum tab in this frame
  double openingStart = -1;       // ImGui time the opening started; -1 not yet

  // Audio: the capture behind the spectrum displays, the sound-effect voice
  Spectrum audioIn;               // capture and analyser of the radio's input
  SoundPlayer* player = nullptr;  // the sound-effect voice; null until the first sound
  uint32_t lastUnread = 0;        // Core::unread as seen in the previous frame
  double nextCaptureTry = 0;      // nowSeconds from which a closed capture is opened again
  double demoTonePhase = 0;       // radians: the tone of the simulated demo audio
  double lastDemoAudio = 0;       // nowSeconds of the last demo audio block; 0 none yet

  // Waterfall picture
  ImTextureID waterfallTexture = nullptr;  // 372 x 200, made on first use; null without GL
  uint64_t waterfallFrames = UINT64_MAX;   // the Spectrum::frames the picture shows
  WaterfallKey waterfallKey;               // the colouring the picture has
  std::vector<uint8_t> waterfallPixels;    // the picture's RGBA bytes, newest row first

  // Radio and CAT tabs
  std::vector<RigModel> rigModelList;                // rigctld's radio models, once read
  bool rigModelsLoaded = false;                      // the list was asked for in this run
  std::future<std::vector<RigModel>> rigModelsTask;  // the list being read; not valid when none
  char rigModelFilter[32] = {};                      // the model combo's search text
  double freqInput = 144.39;                         // MHz typed in the radio tab

  // The map's elevation mode as seen in the previous frame
  bool elevationSeen = false;

  // Steps of draw()
  void followGps();            // copies a GPS fix into the own position when following
  void followElevationMode();  // the bottom pane turns to the profile when elevation mode starts
  void drawPanes();            // the pane windows of the main screen

  // Opening screen: one frame of it, the jingle at its start; it ends itself.
  void drawOpening();

  // Sounds: the jingle of a packet event's kind on the sound-effect voice;
  // the sound panel of the look tab, on the live Config.
  void playEventSound(const Core::PacketEvent& event);
  void drawSoundPanel();

  // Spectrum: the capture wanted this frame opened, polled or closed (in
  // demo mode a simulated signal fed instead); the spectrum and waterfall
  // at the cursor, at least height pixels high; the bottom pane's tab; the
  // strip under the map.
  void pumpAudio();
  void drawSpectrum(float height);
  void drawSpectrumTab();
  void drawSpectrumStrip(ImVec2 pos, ImVec2 size);

  // Radio: settings tabs 0 and 1 on the Config they are given (the settings
  // copy, edited by the settings window and the wizard); the bottom pane's
  // radio tab and the mode buttons on the running Rig and the live Config.
  void drawModeRadioTab(Config& config);
  void drawCatTab(Config& config);
  // A combo of "default" (device -1) and the devices (device = index).
  void audioDeviceCombo(const char* label, int& device, const std::vector<AudioDevice>& devices);
  void drawRadioTab();
  void setRigMode(const std::string& mode);

  // Settings window: the tabs edit the Config they are given (the copy
  // settings, which the wizard edits too); the look tab, the language combo
  // and the map lighting act on the live Config at once and save.
  void drawSettings();
  // Merges the copy into the live Config, keeping what is edited directly,
  // restarts the engine and saves.
  void applySettings();
  void closeSettings();
  void drawStationTab(Config& config);
  void drawDigipeaterTab(Config& config);
  void drawIsTab(Config& config);
  void drawServersTab(Config& config);
  void drawLookTab();
  void drawAvatarTab();
  void languageCombo();
  void drawMapLighting();
  // The language, theme and opening as the View menu and the look tab choose
  // them, on the live Config. The language goes into the copy too and is
  // saved once the first run is done; the theme is applied and saved; the
  // opening is switched on and shown again from its start.
  void chooseLanguage(int index);
  void chooseTheme(int index);
  void replayOpening();

  // First-run wizard: the whole window until it is finished.
  void drawWizard();
  void finishWizard();  // "MULAI!": the setup done, the copy merged, the engine started

  // Bottom panel: the rows of the packet log and the engine console
  WrappedRows logRows;
  WrappedRows consoleRows;

  // Panels and windows
  void drawTopBar();
  void drawLeftPanel();
  void drawBottomPanel();
  void drawChat();
  void drawDeleteChatPopup();
  // Opens the chat window on the conversation with call.
  void openChat(const std::string& call);
  // The spectrum has something to show: demo mode, an outside radio link,
  // or Dire Wolf running.
  bool spectrumAvailable() const;

  // Demo mode (demo.cpp)
  // On from its first packet; called by "--demo" and the View menu.
  void enableDemo();
  // Off: every station record last heard from the demo goes; messages, log
  // lines and counters stay.
  void disableDemo();
  // Every frame of the full interface: the next demo packet when it is due.
  void demoTick();

  // Windows (about.cpp, offline_download.cpp)
  void drawAbout();
  void drawOfflineDownload();

  // DTED data (dted_opening.cpp)
  // Starts opening a DTED cell file's tree, a DTED folder or a ZIP archive
  // of cells; the setting dtedPath becomes it, and the map's terrain view
  // takes the source, once the index is built off this thread.
  void openDted(const std::string& path);
  // At start: the settings' dtedPath opened on the same task, the map
  // waiting for it instead of indexing it in a frame. Called by init.
  void openSavedDted();
  // Every frame: takes a finished opening into the settings and the map.
  void pollDtedOpening();
};
