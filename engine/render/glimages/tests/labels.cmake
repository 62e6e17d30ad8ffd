qel_label(gl "GlDisplayOutput\\..*" "GlFrame\\..*" "GlPrimitive\\..*" "GlModel\\..*" "GlClear\\..*" "ShadowCubeMarginGl\\..*" "GlMovie\\..*" "GlBodyDraw\\..*" "GrassDrawGl\\..*" "WaterSurfaceGl\\..*" "SkyDrawGl\\..*" "CloudDrawGl\\..*" "FogVolumeGl\\..*" "SoftSimGl\\..*" "SwingShadowGl\\..*" "GrassMapsGl\\..*" "SoftColGl\\..*" "WaterCombosGl\\..*" "SkyFogGl\\..*" "GrassFogGl\\..*" "WaterStepsGl\\..*" "ShadowReceiveGl\\..*" "GrassShadowGl\\..*" "ShadowSlotsGl\\..*" "WaterSpotGl\\..*" "PrimFogGl\\..*" "BillboardQuadGl\\..*" "ChainRestGl\\..*" "EffectParticlesGl\\..*" "EffectEmitterGl\\..*" "EffectGeneratorsGl\\..*" "EffectFamiliesGl\\..*" "EffectGpuFamiliesGl\\..*" "GpuSpritesGl\\..*" "EffectShapesGl\\..*" "Effect2DStripsGl\\..*" "Effect2DKindsGl\\..*" "Effect2DModelsGl\\..*" "EffectModelsGl\\..*" "EffectSceneFamiliesGl\\..*")
# Whole frames of a viewport drawing into a scene texture.
qel_label(gl "GlSceneTexture\\..*")
# Particles shaped by their point blocks and their motion.
qel_label(gl "ParticlePointsGl\\..*")
# The draw variants of the billboard, polyline and polygon generators.
qel_label(gl "GeneratorVariantsGl\\..*" "GeneratorVariantsGpuGl\\..*")
# Mass billboards, the primitive shapes not drawn by the shape pictures and
# the radial-blur filter particles.
qel_label(gl "EffectInstancesGl\\..*" "EffectFiltersGl\\..*")
# Particles travelling the path motion kinds.
qel_label(gl "PathMotionGl\\..*")
# God rays and bloom over a scene picture.
qel_label(gl "GodRaysBloomGl\\..*")
# The HDR output modes, tinted and walking models, a filter in a viewport and
# textured primitive words.
qel_label(gl "GlHdrOutput\\..*" "GlTintedModel\\..*" "GlWalker\\..*" "EffectFilterViewportGl\\..*" "PrimTextureWordsGl\\..*")
# A screen's panel through the whole frame of an HDR scene.
qel_label(gl "GlGuiPanel\\..*")
# The post filters over a flat panel colour in an HDR mode 1 post target.
qel_label(gl "FilterEncodeOnceGl\\..*")
# A view's own reductions and the bloom in a scene of plain HDR targets.
qel_label(gl "SceneBloomGl\\..*")
# The main pass's depth duplicates of opaque and blended bars in a deferred scene.
qel_label(gl "DepthPrepassGl\\..*")
# The light mask's clear, gone in a frame that leaves the mask alone and kept in one that reads it.
qel_label(gl "LightMaskClearGl\\..*")
# The composite of a scene that holds its clear alone, cleared instead.
qel_label(gl "CompositeClearGl\\..*")
