// Labels: slowly
TEST(Fixture, WithAMisspeltLabel) {}
