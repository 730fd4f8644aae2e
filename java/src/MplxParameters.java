/** Stand-in for the application's multiplex parameters. */
public class MplxParameters {
    public float m3DimLim = -6.0f;
    public float mTemplateLoopDGLim = -4.0f;
    public float mPrimerProbeDiff = 8.0f;
    public float mPrimerProbeDiffRange = 2.0f;
    public float mLoopPrimersDiff = 5.0f;
    public float mLoopPrimersDiffRange = 2.0f;
    public int mMaxProdLen = 300;
}
