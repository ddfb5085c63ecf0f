#pragma once

// The forge's and the imbuements' records in Lua: tables keyed by their
// field names. Prices reach Lua whole (exact to 2^53); the convergence
// dust keys are set only when the forge has convergence; a tracked item's
// slots sit at their slot index + 1.

struct ForgeTierPrice;
struct ForgeClassPrice;
struct ForgeFusionGrade;
struct ForgeData;
struct ForgeItem;
struct ForgeTransfer;
struct ForgeOpenData;
struct ForgeResult;
struct ForgeHistoryEntry;
struct Imbuement;
struct ImbuementTrackerEntry;

int push_luavalue(const ForgeTierPrice& price);
int push_luavalue(const ForgeClassPrice& price);
int push_luavalue(const ForgeFusionGrade& grade);
int push_luavalue(const ForgeData& data);
int push_luavalue(const ForgeItem& item);
int push_luavalue(const ForgeTransfer& transfer);
int push_luavalue(const ForgeOpenData& data);
int push_luavalue(const ForgeResult& result);
int push_luavalue(const ForgeHistoryEntry& entry);
int push_luavalue(const Imbuement& imbuement);
int push_luavalue(const ImbuementTrackerEntry& entry);
