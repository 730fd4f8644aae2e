/** Stand-in for the application's Tm thresholds; the engine calls only getMedium. */
public class Thresholds {
    public float mMedium = 60.0f;
    public int mMediumCalls;

    public float getMedium() {
        mMediumCalls++;
        return mMedium;
    }
}
