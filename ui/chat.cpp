// The chat window: the message store as conversations, one per peer, newest
// first; the history of the one chosen with the delivery state of each sent
// message; the last message typing itself out in a pixel-art dialog box; the
// field that sends through Core::sendMessage; and the popup that deletes one
// conversation or all of them. Peers and texts came from the air or APRS-IS
// and are shown through printableText.
//
// [SECTION] Peers
// [SECTION] Conversation
// [SECTION] Dialog box
// [SECTION] Window and delete popup
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/avatar.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

constexpr double kTypingBytesPerSecond = 30;
// Only measured, never drawn: drawConversation reserves this width, so the field keeps its size
// while the counter's digits change.
constexpr const char* kCounterTemplate = "00/67";
// Measured in place of the real mark, so that drawHistory breaks the line the same way for each
// delivery state.
constexpr const char* kMarkTemplate = "[sending 4/4]";

// The distinct peers of the store, the one with the newest message first.
std::vector<std::string> conversationPeers(const std::deque<Core::Message>& messages) {
  std::vector<std::string> peers;
  // Walks from the back, where the newest messages stand, and keeps the first sight of each peer:
  // a store of A, B, A gives A, B.
  for (auto m = messages.rbegin(); m != messages.rend(); ++m)
    if (std::find(peers.begin(), peers.end(), m->peer) == peers.end()) peers.push_back(m->peer);
  return peers;
}

// Who wrote a message: the own station for a sent one, else the peer.
std::string speaker(const Core& core, const Core::Message& message) {
  // The own name is the station id as configured now, so changing the callsign also renames the
  // lines sent before.
  return message.outgoing ? core.config.stationId() : printableText(message.peer);
}

// [SECTION] Peers

void drawPeers(Ui& ui, const std::vector<std::string>& peers) {
  const float font = ImGui::GetFontSize();
  const float width = std::min(0.32f * ImGui::GetContentRegionAvail().x, 12 * font);
  ImGui::BeginChild("peers", ImVec2(width, 0), ImGuiChildFlags_Border);

  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 3 * font, 4 * font));
  bool confirmed =
      ImGui::InputTextWithHint("##new", "CALL-SSID", ui.newPeerInput, sizeof ui.newPeerInput,
                               ImGuiInputTextFlags_CharsUppercase | ImGuiInputTextFlags_CharsNoBlank |
                                   ImGuiInputTextFlags_EnterReturnsTrue);
  sameLineIfButtonFits("+");
  // An or-assignment does not short-circuit, so the button is still drawn in the frame where Enter
  // was pressed.
  confirmed |= ImGui::Button("+");
  if (confirmed && ui.newPeerInput[0] != '\0') {
    // Taken as the engine will address it; a callsign it cannot send to stays in the field.
    std::string peer = Core::messageAddressee(ui.newPeerInput);
    if (!peer.empty()) {
      // The peer needs no messages yet: Ui::drawChat puts it at the head of the list from the next
      // frame on.
      ui.chatPeer = peer;
      ui.newPeerInput[0] = '\0';
    }
  }

  const float rowHeight = 2.4f * font;
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  for (const std::string& peer : peers) {
    ImGui::PushID(peer.c_str());
    // Taken before the selectable moves the cursor; the figure and the name are then painted over
    // the row through the draw list, which takes no layout space.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (ImGui::Selectable("##p", peer == ui.chatPeer, 0, ImVec2(0, rowHeight))) ui.chatPeer = peer;
    if (ImGui::BeginPopupContextItem("peer")) {
      if (ImGui::MenuItem(tr("Hapus percakapan"))) {
        // Only a request: ImGui finds a popup by the id stack it was opened on, so
        // Ui::drawDeleteChatPopup opens it at window level, outside this child and the pushed id.
        // deletePeer is separate from chatPeer because the row clicked need not be the open
        // conversation.
        ui.openDeletePopup = true;
        ui.deletePeer = peer;
      }
      ImGui::EndPopup();
    }
    drawAvatar(drawList, top, rowHeight / 13, avatarFromCallsign(peer), false, true);
    drawList->AddText(ImVec2(top.x + rowHeight + 6, top.y + rowHeight / 2 - font / 2), themeColor(kTextColor),
                      printableText(peer).c_str());
    ImGui::PopID();
  }
  ImGui::EndChild();
}

// [SECTION] Conversation

void drawHistory(Ui& ui, float height) {
  ImGui::BeginChild("history", ImVec2(0, height), ImGuiChildFlags_Border);
  ImGui::PushTextWrapPos(0.0f);
  // Read before the rows are added and used after them: the view follows new messages only if it
  // already stood at the end, so a reader who scrolled up stays in place.
  const bool atEnd = scrolledToEnd();
  const float font = ImGui::GetFontSize();
  const float markWidth = ImGui::CalcTextSize(kMarkTemplate).x;
  for (const Core::Message& message : ui.core->messages) {
    if (message.peer != ui.chatPeer) continue;
    ImGui::PushID(&message);
    coloredText(themeColor(message.outgoing ? kAccentColor : kGoodColor),
                format("%s %s>", clockText(message.time).c_str(), speaker(*ui.core, message).c_str()));
    sameLineIfFits(12 * font);
    ImGui::TextUnformatted(printableText(message.text).c_str());
    if (message.outgoing) {
      sameLineIfFits(markWidth);
      // acked is tested first, so a message with both flags set shows as delivered.
      if (message.acked)
        coloredText(themeColor(kGoodColor), "[OK]");
      else if (message.failed)
        coloredText(themeColor(kBadColor), tr("[GAGAL]"));
      else
        coloredText(themeColor(kDimColor), format(tr("[kirim %d/4]"), message.sends));
    }
    ImGui::PopID();
  }
  if (atEnd) ImGui::SetScrollHereY(1.0f);
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

// Serves Enter and the button alike. The typed text is cleared only when the core takes the
// message; on refusal it stays for another try, and chatError stays until a send succeeds or a
// deletion is confirmed.
void send(Ui& ui) {
  if (ui.messageInput[0] == '\0' || ui.chatPeer.empty()) return;
  if (ui.core->sendMessage(ui.chatPeer, ui.messageInput)) {
    ui.messageInput[0] = '\0';
    ui.chatError.clear();
  } else {
    ui.chatError = tr("Tidak terkirim. Cek callsign, TX + TNC, atau login APRS-IS.");
  }
}

void drawInputRow(Ui& ui, float fieldWidth, bool narrow) {
  ImGui::SetNextItemWidth(narrow ? -FLT_MIN : fieldWidth);
  if (ImGui::InputText("##msg", ui.messageInput, sizeof ui.messageInput,
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    send(ui);
    // Enter ends the editing of the field, so the focus goes back to the previous item and the
    // next message can be typed at once.
    ImGui::SetKeyboardFocusHere(-1);
  }
  if (!narrow) ImGui::SameLine();
  // Counts bytes, not characters: an accented letter takes two in UTF-8.
  ImGui::TextDisabled("%d/67", static_cast<int>(std::strlen(ui.messageInput)));
  sameLineIfButtonFits(tr("KIRIM"));
  if (ImGui::Button(tr("KIRIM"))) send(ui);
}

void drawDialogBox(Ui& ui, float height);

void drawConversation(Ui& ui) {
  ImGui::BeginChild("conversation");
  ImGui::PushTextWrapPos(0.0f);
  Core& core = *ui.core;

  // An empty deletePeer means all conversations to the popup, so this button must be off while no
  // peer is chosen.
  ImGui::BeginDisabled(ui.chatPeer.empty());
  if (ImGui::SmallButton(tr("Hapus percakapan"))) {
    ui.openDeletePopup = true;
    ui.deletePeer = ui.chatPeer;
  }
  ImGui::EndDisabled();
  sameLineIfButtonFits(tr("Hapus semua"));
  ImGui::BeginDisabled(core.messages.empty());
  if (ImGui::SmallButton(tr("Hapus semua"))) {
    ui.openDeletePopup = true;
    ui.deletePeer.clear();
  }
  ImGui::EndDisabled();

  const ImGuiStyle& style = ImGui::GetStyle();
  const float font = ImGui::GetFontSize();
  const ImVec2 available = ImGui::GetContentRegionAvail();
  // What the counter, the button and two gaps leave: 600 available less 40, 60 and 2 x 8 gives 484
  // pixels. Below 12 font sizes the field gets a line of its own.
  const float fieldWidth = available.x - ImGui::CalcTextSize(kCounterTemplate).x - buttonWidth(tr("KIRIM")) -
                           2 * style.ItemSpacing.x;
  const bool narrow = fieldWidth < 12 * font;
  const float dialogHeight = std::min(0.42f * available.y, 10 * font);

  // A negative height leaves that much free below the history: the dialog box, the input row (two
  // lines when narrow) and one line for chatError.
  drawHistory(ui, -(ImGui::GetFrameHeightWithSpacing() * (narrow ? 3 : 2) + dialogHeight));
  drawDialogBox(ui, dialogHeight);
  // The box is painted through the draw list and does not move the cursor, so this item holds its
  // place, with the same height - 4.
  ImGui::Dummy(ImVec2(1, dialogHeight - 4));
  drawInputRow(ui, fieldWidth, narrow);
  if (!ui.chatError.empty()) coloredText(themeColor(kBadColor), ui.chatError);

  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

// [SECTION] Dialog box

// The last message of the conversation in a box across the available width,
// height - 4 pixels high, typing out at 30 bytes a second between the two
// stations.
void drawDialogBox(Ui& ui, float height) {
  const Core& core = *ui.core;
  const float font = ImGui::GetFontSize();
  const double t = ImGui::GetTime();
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 p1(p0.x + width, p0.y + height - 4);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(p0, p1, themeColor(kDialogFillColor));
  drawList->AddRect(ImVec2(p0.x + 1, p0.y + 1), ImVec2(p1.x - 1, p1.y - 1), themeColor(kTextColor), 0, 0, 3);
  drawList->AddRect(ImVec2(p0.x + 6, p0.y + 6), ImVec2(p1.x - 6, p1.y - 6), themeColor(kDialogBorderColor), 0,
                    0, 1);

  // Whole pixels per cell, at least 1, fitting 16 x 24 cells into 18 % of the width and the height
  // less 20. Width 600 and height 130 give min(6.75, 4.58), so 4: a figure of 64 x 96 pixels.
  const float scale = std::max(1.0f, std::floor(std::min(width * 0.18f / 16, (height - 20) / 24)));
  const Core::Message* last = nullptr;
  int count = 0;
  for (const Core::Message& message : core.messages) {
    if (message.peer != ui.chatPeer) continue;
    last = &message;
    ++count;
  }

  // The peer on the left, bobbing while it talks (its message is the last),
  // the own station on the right; both blink now and then.
  const bool talking = last && !last->outgoing;
  if (!ui.chatPeer.empty()) {
    const float bob = talking && static_cast<int>(4 * t) % 2 == 1 ? 2 : 0;
    drawAvatar(drawList, ImVec2(p0.x + 12, p0.y + 8 + bob), scale, avatarFromCallsign(ui.chatPeer),
               std::fmod(t, 3.7) < 0.15, false);
  }
  drawAvatar(drawList, ImVec2(p1.x - 16 * scale - 12, p0.y + 8), scale, avatarOf(core.config),
             std::fmod(t + 1.3, 3.1) < 0.15, false);

  // Each figure has 12 pixels on either side. With scale 4 in a width of 600 the text starts at 88
  // and has 424 pixels.
  const float textLeft = p0.x + 16 * scale + 24;
  const float textWidth = p1.x - 16 * scale - 24 - textLeft;
  if (textWidth <= 40) return;
  std::string who = last ? speaker(core, *last) : printableText(ui.chatPeer);
  std::string text = last                  ? printableText(last->text)
                     : ui.chatPeer.empty() ? tr("Pilih lawan bicara...")
                                           : tr("Ketik pesan untuk memulai petualangan!");

  // The typing starts over when this key changes: another peer is chosen, or the number of
  // messages with this one changes.
  std::string key = ui.chatPeer + std::to_string(count);
  if (key != ui.dialogKey) {
    ui.dialogKey = key;
    ui.dialogStart = t;
  }

  drawList->PushClipRect(p0, p1, true);
  drawList->AddText(ImVec2(textLeft, p0.y + 12), themeColor(kAccentColor), who.c_str());
  // Two seconds give 60 bytes, capped at the text's size. The loop then steps past UTF-8
  // continuation bytes (10xxxxxx), so that a character is never cut in the middle.
  size_t shown =
      std::min(text.size(), static_cast<size_t>(std::max(0.0, (t - ui.dialogStart) * kTypingBytesPerSecond)));
  while (shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) ++shown;
  drawList->AddText(ImGui::GetFont(), 1.35f * font, ImVec2(textLeft, p0.y + 16 + font),
                    themeColor(kTextColor), text.data(), text.data() + shown, textWidth);
  if (shown == text.size() && static_cast<int>(2 * t) % 2 == 1) {
    const float right = textLeft + textWidth;
    drawList->AddTriangleFilled(ImVec2(right - 12, p1.y - 18), ImVec2(right, p1.y - 18),
                                ImVec2(right - 6, p1.y - 10), themeColor(kTextColor));
  }
  drawList->PopClipRect();
}

}  // namespace

// [SECTION] Window and delete popup

void Ui::openChat(const std::string& call) {
  chatOpen = true;
  chatPeer = call;
}

void Ui::drawChat() {
  const float font = ImGui::GetFontSize();
  placeNextWindow(52 * font, 36 * font);
  if (!ImGui::Begin(trId("CHAT SKELVO", "chatwin").c_str(), &chatOpen, ImGuiWindowFlags_NoCollapse)) {
    // ImGui needs End even when Begin returns false. Returning here leaves unread alone, so
    // messages count as read only when the window's content is drawn.
    ImGui::End();
    return;
  }
  core->unread = 0;
  keepWindowInViewport();

  std::vector<std::string> peers = conversationPeers(core->messages);
  if (!chatPeer.empty() && std::find(peers.begin(), peers.end(), chatPeer) == peers.end())
    peers.insert(peers.begin(), chatPeer);
  // With nothing chosen, at first or after a deletion, the peer with the newest message is opened;
  // with no messages chatPeer stays empty.
  if (chatPeer.empty() && !peers.empty()) chatPeer = peers.front();

  drawPeers(*this, peers);
  ImGui::SameLine();
  drawConversation(*this);
  drawDeleteChatPopup();
  ImGui::End();
}

void Ui::drawDeleteChatPopup() {
  std::string title = trId("Hapus?", "del");
  // The flag is cleared at once, so one request opens the popup once. OpenPopup and
  // BeginPopupModal must get the same title, which is the popup's id.
  if (openDeletePopup) {
    ImGui::OpenPopup(title.c_str());
    openDeletePopup = false;
  }
  const float font = ImGui::GetFontSize();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(std::min(0.94f * viewport->Size.x, 30 * font), 0));
  if (!ImGui::BeginPopupModal(title.c_str())) return;
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(
      deletePeer.empty()
          ? tr("Hapus SEMUA percakapan?")
          : format(tr("Hapus percakapan dengan %s?"), printableText(deletePeer).c_str()).c_str());
  ImGui::TextDisabled("%s", tr("Tidak bisa dibatalkan. Pengiriman ulang yang tertunda ikut berhenti."));
  if (ImGui::Button(tr("Hapus"), ImVec2(7 * font, 0))) {
    core->deleteConversation(deletePeer);
    // A chatPeer left set would put the deleted peer back into the list as an empty conversation.
    if (deletePeer.empty() || deletePeer == chatPeer) chatPeer.clear();
    // Forces the typing to start over even if the next text has the same peer and message count as
    // the old key.
    dialogKey.clear();
    chatError.clear();
    ImGui::CloseCurrentPopup();
  }
  sameLineIfFits(7 * font);
  if (ImGui::Button(tr("Batal"), ImVec2(7 * font, 0))) ImGui::CloseCurrentPopup();
  ImGui::PopTextWrapPos();
  ImGui::EndPopup();
}
