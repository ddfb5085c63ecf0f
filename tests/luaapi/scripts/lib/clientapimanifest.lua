-- Every table, global function and class the client's registration makes,
-- in registration order: the singleton tables with their functions, the
-- global functions, then the classes with their Lua base, whether they have
-- a create function, and their operations (create first where there is
-- one). A game widget class lists the number of its operations only: its
-- names come with the widget.
--
-- `pending` names what is not bound yet and the work that binds it: a
-- "table.function" or "Class:operation" row, or a whole table or class by
-- its name. The check (clientapi.lua) fails for a listed row that is bound,
-- so an entry leaves this list when its binding lands.
local manifest = {}

manifest.tables = {
    { name = 'g_things', functions = {
        'loadAppearances', 'loadStaticData', 'loadDat', 'loadKzml', 'isDatLoaded', 'getDatSignature',
        'getContentRevision', 'getThingType', 'getThingTypes', 'findThingTypeByAttr', 'getRaceData',
        'getRacesByName'
    } },
    { name = 'g_sprites', functions = {
        'loadSpr', 'unload', 'isLoaded', 'getSprSignature', 'getSpritesCount'
    } },
    { name = 'g_spriteAppearances', functions = {
        'saveSpriteToFile', 'saveSheetToFileBySprite'
    } },
    { name = 'g_map', functions = {
        'isLookPossible', 'addThing', 'addStaticText', 'addAnimatedText', 'getThing', 'removeThingByPos',
        'removeThing', 'removeThingColor', 'colorizeThing', 'clean', 'cleanTile', 'cleanTexts', 'getTile',
        'getTiles', 'setCentralPosition', 'getCentralPosition', 'getCreatureById', 'removeCreatureById',
        'getSpectators', 'getSpectatorsInRange', 'getSpectatorsInRangeEx', 'findPath', 'createTile',
        'setWidth', 'setHeight', 'getSize', 'beginGhostMode', 'endGhostMode', 'findItemsById',
        'setFloatingEffect', 'isDrawingFloatingEffects', 'getMinimapColor', 'isSightClear', 'findEveryPath',
        'getSpectatorsByPattern'
    } },
    { name = 'g_minimap', functions = {
        'clean', 'loadImage', 'saveImage', 'loadKzmm', 'saveKzmm'
    } },
    { name = 'g_game', functions = {
        'loginWorld', 'playRecord', 'cancelLogin', 'forceLogout', 'safeLogout', 'walk', 'autoWalk',
        'forceWalk', 'turn', 'stop', 'look', 'move', 'moveToParentContainer', 'rotate', 'wrap', 'use',
        'useWith', 'useInventoryItem', 'useInventoryItemWith', 'findItemInContainers', 'open', 'openParent',
        'close', 'refreshContainer', 'attack', 'cancelAttack', 'follow', 'cancelFollow',
        'cancelAttackAndFollow', 'talk', 'talkChannel', 'talkPrivate', 'openPrivateChannel',
        'requestChannels', 'joinChannel', 'leaveChannel', 'closeNpcChannel', 'openOwnChannel',
        'inviteToOwnChannel', 'excludeFromOwnChannel', 'partyInvite', 'partyJoin', 'partyRevokeInvitation',
        'partyPassLeadership', 'partyLeave', 'partyShareExperience', 'sendPartyAnalyzerReset',
        'sendPartyAnalyzerPriceType', 'sendPartyAnalyzerPriceValue', 'requestOutfit', 'changeOutfit',
        'addVip', 'removeVip', 'editVip', 'editVipGroups', 'setChaseMode', 'setFightMode', 'setPVPMode',
        'setSafeFight', 'getChaseMode', 'getFightMode', 'getPVPMode', 'getUnjustifiedPoints',
        'getOpenPvpSituations', 'isSafeFight', 'inspectNpcTrade', 'buyItem', 'sellItem', 'closeNpcTrade',
        'requestTrade', 'inspectTrade', 'acceptTrade', 'rejectTrade', 'openRuleViolation',
        'closeRuleViolation', 'cancelRuleViolation', 'reportBug', 'reportRuleViolation', 'debugReport',
        'editText', 'editList', 'requestQuestLog', 'requestQuestLine', 'equipItem', 'equipItemId', 'mount',
        'requestItemInfo', 'ping', 'setPingDelay', 'changeMapAwareRange', 'canReportBugs',
        'canExivaOptions', 'sendExivaOptions', 'isVidida', 'isLogging', 'isDead', 'isAttacking',
        'isFollowing', 'isConnectionOk', 'getPing', 'getRecivedPacketsCount', 'getRecivedPacketsSize',
        'getContainer', 'getContainers', 'getVips', 'getAttackingCreature', 'getFollowingCreature',
        'getServerBeat', 'getLocalPlayer', 'getProtocolGame', 'getProtocolVersion', 'setProtocolVersion',
        'getClientVersion', 'setClientVersion', 'setCustomOs', 'getOs', 'getCharacterName', 'getWorldName',
        'getGMActions', 'getFeature', 'setFeature', 'enableFeature', 'disableFeature', 'isGM',
        'answerModalDialog', 'browseField', 'seekInContainer', 'buyStoreOffer', 'sendRequestStoreSearch',
        'sendRequestStoreOfferById', 'sendRequestStorePremiumBoost', 'sendRequestUsefulThings',
        'sendRequestStoreHome', 'requestTransactionHistory', 'requestStoreOffers', 'openStore',
        'transferCoins', 'openTransactionHistory', 'leaveMarket', 'browseMarket', 'createMarketOffer',
        'cancelMarketOffer', 'acceptMarketOffer', 'preyAction', 'preyRequest', 'openPortableForgeRequest',
        'forgeRequest', 'sendForgeBrowseHistoryRequest', 'applyImbuement', 'clearImbuement',
        'closeImbuingWindow', 'isUsingProtobuf', 'enableTileThingLuaCallback',
        'isTileThingLuaCallbackEnabled', 'stashWithdraw', 'stashStowItem', 'requestHighscore',
        'imbuementDurations', 'openWheelOfDestiny', 'applyWheelOfDestiny', 'requestBless', 'sendQuickLoot',
        'requestQuickLootBlackWhiteList', 'openContainerQuickLoot', 'sendGmTeleport',
        'inspectionNormalObject', 'inspectionObject', 'inspectCharacter', 'requestBestiary',
        'requestBestiaryOverview', 'requestBestiarySearch', 'BuyCharmRune', 'requestCharacterInfo',
        'requestBosstiaryInfo', 'requestBossSlootInfo', 'requestBossSlotAction',
        'sendStatusTrackerBestiary', 'sendCyclopediaHouseAuction', 'getWalkMaxSteps', 'setWalkMaxSteps',
        'sendOpenRewardWall', 'requestOpenRewardHistory', 'requestGetRewardDaily',
        'sendRequestTrackerQuestLog', 'openWheel', 'sendApplyWheelPoints', 'gemAction'
    } },
    { name = 'g_gameConfig', functions = {
        'loadFonts', 'getSpriteSize', 'isDrawingInformationByWidget',
        'isAdjustCreatureInformationBasedCropSize', 'isUseCropSizeForUIDraw', 'getShieldBlinkTicks',
        'getCreatureNameFontName', 'getAnimatedTextFontName', 'getStaticTextFontName',
        'getWidgetTextFontName'
    } },
    { name = 'g_client', functions = {
        'setEffectAlpha', 'setMissileAlpha'
    } },
    { name = 'g_attachedEffects', functions = {
        'getById', 'registerByThing', 'registerByImage', 'remove', 'clear'
    } },
    { name = 'g_paperdolls', functions = {
        'getById', 'register', 'remove', 'clear'
    } },
}

manifest.globals = { 'getOutfitColor', 'getAngleFromPos', 'getDirectionFromPos' }

manifest.classes = {
    { name = 'ProtocolGame', base = 'Protocol', create = true, operations = {
        'create', 'sendExtendedOpcode'
    } },
    { name = 'Container', base = 'LuaObject', create = false, operations = {
        'getItem', 'getItems', 'getItemsCount', 'getSlotPosition', 'getName', 'getId', 'getCapacity',
        'getContainerItem', 'hasParent', 'isClosed', 'isUnlocked', 'hasPages', 'getSize', 'getFirstIndex'
    } },
    { name = 'AttachableObject', base = 'LuaObject', create = false, operations = {
        'getAttachedEffects', 'attachEffect', 'detachEffect', 'detachEffectById', 'getAttachedEffectById',
        'clearAttachedEffects', 'attachParticleEffect', 'detachParticleEffectByName',
        'clearAttachedParticlesEffect', 'getAttachedWidgets', 'attachWidget', 'detachWidget',
        'detachWidgetById', 'getAttachedWidgetById'
    } },
    { name = 'Thing', base = 'AttachableObject', create = false, operations = {
        'setId', 'setShader', 'setPosition', 'setMarked', 'setAnimate', 'isMarked', 'getId', 'getTile',
        'getPosition', 'getStackPos', 'getMarketData', 'getNpcSaleData', 'getMeanPrice', 'getStackPriority',
        'getParentContainer', 'isItem', 'isMonster', 'isNpc', 'isCreature', 'isEffect', 'isMissile',
        'isPlayer', 'isLocalPlayer', 'isGround', 'isGroundBorder', 'isOnBottom', 'isOnTop', 'isContainer',
        'isForceUse', 'isMultiUse', 'isRotateable', 'isNotMoveable', 'isPickupable', 'isIgnoreLook',
        'isStackable', 'isHookSouth', 'isTranslucent', 'isFullGround', 'isMarketable', 'isUsable',
        'isWrapable', 'isUnwrapable', 'isTopEffect', 'isLyingCorpse', 'getDefaultAction',
        'getClassification', 'getCyclopediaType', 'getProficiencyId', 'setHighlight', 'isHighlighted',
        'getExactSize', 'getScaleFactor', 'setScaleFactor', 'canAnimate', 'isAmmo', 'hasExpireStop',
        'hasWearout'
    } },
    { name = 'Creature', base = 'Thing', create = true, operations = {
        'create', 'getId', 'getMasterId', 'getName', 'getHealthPercent', 'getManaPercent', 'getSpeed',
        'getBaseSpeed', 'getSkull', 'getShield', 'getEmblem', 'getType', 'getIcon', 'getIcons', 'setOutfit',
        'getOutfit', 'getDirection', 'getStepDuration', 'getStepProgress', 'getWalkTicksElapsed',
        'getStepTicksLeft', 'setDirection', 'setSkullTexture', 'setShieldTexture', 'setEmblemTexture',
        'setTypeTexture', 'setIconTexture', 'setIconsTexture', 'setStaticWalking', 'setManaPercent',
        'showStaticSquare', 'hideStaticSquare', 'isWalking', 'isInvisible', 'isDead', 'isRemoved',
        'canBeSeen', 'jump', 'setMountShader', 'setNameShader', 'getNameShader', 'setDrawOutfitColor',
        'setDisableWalkAnimation', 'isDisabledWalkAnimation', 'isTimedSquareVisible', 'getTimedSquareColor',
        'isStaticSquareVisible', 'getStaticSquareColor', 'setBounce', 'setTyping', 'getTyping',
        'sendTyping', 'setTypingIconTexture', 'getWidgetInformation', 'setWidgetInformation',
        'isFullHealth', 'isCovered', 'getPaperdolls', 'attachPaperdoll', 'detachPaperdollById',
        'getPaperdollById', 'clearPaperdolls', 'setText', 'getText', 'clearText', 'canShoot', 'setVocation',
        'getVocation'
    } },
    { name = 'ThingType', base = 'LuaObject', create = true, operations = {
        'create', 'getId', 'getClothSlot', 'getCategory', 'getSize', 'getWidth', 'getHeight',
        'getDisplacement', 'getDisplacementX', 'getDisplacementY', 'getRealSize', 'getLayers',
        'getNumPatternX', 'getNumPatternY', 'getNumPatternZ', 'getAnimationPhases', 'getGroundSpeed',
        'getMaxTextLength', 'getLight', 'getMinimapColor', 'getLensHelp', 'getElevation', 'isGround',
        'isGroundBorder', 'isOnBottom', 'isOnTop', 'isContainer', 'isStackable', 'isForceUse', 'isMultiUse',
        'isWritable', 'isChargeable', 'isWritableOnce', 'isFluidContainer', 'isSplash', 'isNotWalkable',
        'isNotMoveable', 'blockProjectile', 'isNotPathable', 'setPathable', 'isPickupable', 'isHangable',
        'isHookSouth', 'isHookEast', 'isRotateable', 'hasLight', 'isDontHide', 'isTranslucent',
        'hasDisplacement', 'hasElevation', 'hasFloorChange', 'isLyingCorpse', 'isAnimateAlways',
        'hasMiniMapColor', 'hasLensHelp', 'isFullGround', 'isIgnoreLook', 'isCloth', 'isMarketable',
        'getMarketData', 'getNpcSaleData', 'getMeanPrice', 'isUsable', 'isWrapable', 'isUnwrapable',
        'isTopEffect', 'getSprites', 'hasAttribute', 'getClassification', 'hasWearOut', 'hasClockExpire',
        'hasExpire', 'hasExpireStop', 'isPodium', 'getDefaultAction', 'getName', 'getDescription', 'isAmmo',
        'isDualWield', 'hasSkillWheelGem', 'getSkillWheelGemQualityId', 'getSkillWheelGemVocationId',
        'getCyclopediaType', 'getProficiencyId'
    } },
    { name = 'Item', base = 'Thing', create = true, operations = {
        'create', 'clone', 'setCount', 'setTooltip', 'setTier', 'getCount', 'getSubType',
        'getCountOrSubType', 'getId', 'getTooltip', 'getDurationTime', 'getTier', 'getCharges',
        'isStackable', 'isMarketable', 'isFluidContainer', 'getMarketData', 'getNpcSaleData',
        'getMeanPrice', 'getClothSlot', 'hasWearOut', 'hasClockExpire', 'hasExpire', 'hasExpireStop',
        'getCyclopediaType', 'getProficiencyId', 'isDualWield'
    } },
    { name = 'Effect', base = 'Thing', create = true, operations = {
        'create', 'setId', 'setPermanent', 'isPermanent'
    } },
    { name = 'Missile', base = 'Thing', create = true, operations = {
        'create', 'setId', 'setPath'
    } },
    { name = 'AttachedEffect', base = 'LuaObject', create = true, operations = {
        'create', 'clone', 'getId', 'getSpeed', 'setSpeed', 'setOnTop', 'setDisableWalkAnimation',
        'setOpacity', 'setDuration', 'getDuration', 'setHideOwner', 'setLoop', 'setPermanent',
        'isPermanent', 'setTransform', 'setOffset', 'setDirOffset', 'setOnTopByDir', 'setShader', 'setSize',
        'canDrawOnUI', 'setCanDrawOnUI', 'attachEffect', 'setDrawOrder', 'setLight', 'setBounce',
        'setPulse', 'setFade', 'setFollowOwner', 'isFollowingOwner', 'setDirection', 'getDirection', 'move'
    } },
    { name = 'Paperdoll', base = 'LuaObject', create = false, operations = {
        'clone', 'getId', 'getSpeed', 'setSpeed', 'setOnTop', 'setOpacity', 'setOffset', 'setDirOffset',
        'setOnTopByDir', 'setShader', 'setSizeFactor', 'setPriority', 'canDrawOnUI', 'setCanDrawOnUI',
        'setOnlyAddon', 'setAddons', 'hasAddon', 'setAddon', 'removeAddon', 'reset', 'setColor',
        'setHeadColor', 'setBodyColor', 'setLegsColor', 'setFeetColor', 'getHeadColor', 'getBodyColor',
        'getLegsColor', 'getFeetColor', 'setColorByOutfit', 'setMountOffset', 'setMountOnTopByDir',
        'setMountDirOffset', 'setUseMountPattern', 'setShowOnMount'
    } },
    { name = 'StaticText', base = 'LuaObject', create = true, operations = {
        'create', 'addMessage', 'setText', 'setFont', 'setColor', 'getColor'
    } },
    { name = 'AnimatedText', base = 'LuaObject', create = false, operations = {
        'getText', 'getOffset', 'getColor'
    } },
    { name = 'Player', base = 'Creature', create = false, operations = {} },
    { name = 'Npc', base = 'Creature', create = false, operations = {} },
    { name = 'Monster', base = 'Creature', create = false, operations = {} },
    { name = 'LocalPlayer', base = 'Player', create = false, operations = {
        'unlockWalk', 'lockWalk', 'isWalkLocked', 'canWalk', 'setStates', 'setSkill', 'setHealth',
        'setTotalCapacity', 'setFreeCapacity', 'setExperience', 'setLevel', 'setMana', 'setManaShield',
        'setMagicLevel', 'setSoul', 'setStamina', 'setKnown', 'setInventoryItem', 'getStates',
        'getSkillLevel', 'getSkillBaseLevel', 'getSkillLevelPercent', 'getHealth', 'getMaxHealth',
        'getFreeCapacity', 'getExperience', 'getLevel', 'getLevelPercent', 'getMana', 'getMaxMana',
        'getManaShield', 'getMaxManaShield', 'getMagicLevel', 'getMagicLevelPercent', 'getSoul',
        'getStamina', 'getOfflineTrainingTime', 'getStoreExpBoostTime', 'getRegenerationTime',
        'getBaseMagicLevel', 'getTotalCapacity', 'getInventoryItem', 'hasEquippedItemId',
        'getInventoryCount', 'getVocation', 'getBlessings', 'isPremium', 'isKnown', 'preWalk', 'hasSight',
        'isAutoWalking', 'stopAutoWalk', 'isServerWalking', 'isPreWalking', 'isSupplyStashAvailable',
        'autoWalk', 'getResourceBalance', 'setResourceBalance', 'getTotalMoney', 'getHarmony', 'isSerene'
    } },
    { name = 'Tile', base = 'AttachableObject', create = false, operations = {
        'clean', 'addThing', 'getThing', 'getThings', 'getItems', 'getThingStackPos', 'getThingCount',
        'getTopThing', 'removeThing', 'getTopLookThing', 'getTopUseThing', 'getTopCreature',
        'getTopMoveThing', 'getTopMultiUseThing', 'getPosition', 'getCreatures', 'getGround', 'isWalkable',
        'hasElevation', 'hasFloorChange', 'isCovered', 'isCompletelyCovered', 'isFullGround',
        'isFullyOpaque', 'isLookPossible', 'isEmpty', 'isClickable', 'isPathable', 'hasCreatures', 'select',
        'unselect', 'isSelected', 'setText', 'getText', 'setTimer', 'getTimer', 'setFill', 'canShoot'
    } },
    { name = 'UIItem', base = 'UIWidget', create = true, operations = {
        'create', 'setItemId', 'setItemCount', 'setItemSubType', 'setItemVisible', 'setItem', 'setVirtual',
        'setShowCount', 'setDisplayCount', 'clearItem', 'getItemId', 'getItemCount', 'getItemSubType',
        'getItemCountOrSubType', 'getItem', 'isVirtual', 'isItemVisible', 'setFlipDirection',
        'getFlipDirection'
    } },
    { name = 'UIEffect', base = 'UIWidget', create = true, operations = {
        'create', 'setEffectId', 'setEffectVisible', 'setEffect', 'setVirtual', 'clearEffect',
        'getEffectId', 'getEffect', 'isVirtual', 'isEffectVisible'
    } },
    { name = 'UIMissile', base = 'UIWidget', create = true, operations = {
        'create', 'setMissileId', 'setMissileVisible', 'setMissile', 'setVirtual', 'clearMissile',
        'getMissileId', 'getMissile', 'isVirtual', 'isMissileVisible', 'setDirection', 'getDirection'
    } },
    { name = 'UISprite', base = 'UIWidget', create = true, operations = {
        'create', 'setSpriteId', 'clearSprite', 'getSpriteId', 'setSpriteColor', 'hasSprite'
    } },
    { name = 'UICreature', base = 'UIWidget', create = true, operations = {
        'create', 'setCreature', 'setOutfit', 'setCreatureSize', 'getCreature', 'getCreatureSize',
        'getDirection', 'setDirection', 'setCenter', 'isCentered'
    } },
    { name = 'UIMap', base = 'UIWidget', create = true, operations = {
        'create', 'setZoom', 'zoomIn', 'zoomOut', 'getZoom', 'setMaxZoomIn', 'getMaxZoomIn', 'setMaxZoomOut',
        'getMaxZoomOut', 'setVisibleDimension', 'getVisibleDimension', 'setKeepAspectRatio',
        'isKeepAspectRatioEnabled', 'setLimitVisibleRange', 'isLimitVisibleRangeEnabled',
        'setLimitVisibleDimension', 'isLimitedVisibleDimension', 'movePixels', 'followCreature',
        'getFollowingCreature', 'setCameraPosition', 'getCameraPosition', 'lockVisibleFloor',
        'unlockVisibleFloor', 'setFloorViewMode', 'getFloorViewMode', 'setFloorFading', 'isInRange',
        'getPosition', 'getTile', 'getSpectators', 'getSightSpectators', 'clearTiles', 'setDrawNames',
        'isDrawingNames', 'setDrawHealthBars', 'isDrawingHealthBars', 'setDrawManaBar', 'isDrawingManaBar',
        'setDrawHarmony', 'setDrawHighlightTarget', 'setCursorAnimations', 'setDrawLights', 'isDrawingLights',
        'setDrawViewportEdge', 'setCrosshairTexture', 'setAntiAliasingMode', 'setShader', 'getShader',
        'getNextShader', 'isSwitchingShader', 'setMinimumAmbientLight', 'getMinimumAmbientLight',
        'setShadowFloorIntensity', 'drawSelf'
    } },
    { name = 'UIMinimap', base = 'UIWidget', create = true, operations = {
        'create', 'zoomIn', 'zoomOut', 'setZoom', 'setMixZoom', 'setMaxZoom', 'getMinZoom', 'getMaxZoom',
        'getZoom', 'getScale', 'setCameraPosition', 'getCameraPosition', 'floorUp', 'floorDown', 'getTilePoint',
        'getTilePosition', 'getTileRect', 'anchorPosition', 'fillPosition', 'centerInPosition'
    } },
    { name = 'UIProgressRect', base = 'UIWidget', create = true, operations = {
        'create', 'setPercent', 'getPercent', 'setDuration', 'getDuration', 'start', 'stop', 'showTime',
        'showProgress', 'getTimeElapsed'
    } },
    { name = 'UIGraph', base = 'UIWidget', create = true, operations = {
        'create', 'clear', 'createGraph', 'getGraphsCount', 'addValue', 'setCapacity', 'setTitle',
        'setShowLabels', 'setShowInfo', 'setLineWidth', 'setLineColor', 'setInfoText', 'setInfoLineColor',
        'setTextBackground', 'setGraphVisible'
    } },
    { name = 'UIMapAnchorLayout', base = 'UIAnchorLayout', create = false, operations = {} },
}
manifest.pending = {
}

return manifest
